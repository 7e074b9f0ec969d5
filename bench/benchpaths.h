#pragma once
// The compile paths that the benchmark measures, as the program runs them.
#include <cstdint>
#include <string>

namespace bench {

// Compiles the DDF text in Path with the DDF grammar and its writer, the files going where the
// text's header names them; returns the number of stored errors.
int32_t CompileDdfFile(const std::string& Path);

}  // namespace bench
