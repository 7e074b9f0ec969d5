#pragma once
// Exported functions and plug-in entry points are called by code that cannot take a C++
// exception. AtBoundary runs such a function's body and turns a failure into a message box,
// never letting it cross:
//
//   ZOR_EXPORT void ZOR_STDCALL RunPlugin(const uint8_t* basepath) {
//     ui::AtBoundary("My_Plugin", [&] { Run(basepath); });
//   }
//
// One failure passes on: UserError while a test drives the user (User::Installed), which means
// the test's queue of user actions does not fit, and belongs to the test.
#include <string>
#include <type_traits>

#include "ui/forms.h"

namespace ui {

// The failure in a message box with the error icon; when even that fails, on stderr.
void ReportFailure(const std::string& caption, const std::string& text) noexcept;
// Whether a UserError is the test's own and passes on.
bool UserErrorIsTheTests();

// The body's result, or Result() (null, 0, false) after a failure.
template <class Body, class Result = std::invoke_result_t<Body&>>
Result AtBoundary(const std::string& caption, Body&& body) {
  try {
    return body();
  } catch (const UserError& e) {
    if (UserErrorIsTheTests()) throw;
    ReportFailure(caption, e.what());
  } catch (const std::exception& e) {
    ReportFailure(caption, e.what());
  } catch (...) {
    ReportFailure(caption, "An unknown failure ended the call.");
  }
  if constexpr (!std::is_void_v<Result>) return Result();
}

}  // namespace ui
