#pragma once
// For the library tests: names that each system's test file gives.
namespace platform::testing {

struct SystemLibraryNames {
  const char* library;        // a system library every program has loaded, by its file name
  const char* libraryExport;  // a function it exports
  const char* programExport;  // a function that the test program offers as its own export
};
const SystemLibraryNames& SystemLibrary();

}  // namespace platform::testing
