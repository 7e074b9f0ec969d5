#pragma once
// The compile paths that the fuzzing targets feed with arbitrary bytes, and that the regression
// test runs on every input that ever made one of them fail. Each run happens in a work folder of
// its own, made once per process and emptied of what the run wrote; while it runs, the file
// functions may touch nothing but files below that folder, since the text names its own output
// and template files. Failures that the program reports as such (the platform's file, number and
// format errors) end a run quietly; anything else leaves the run.
#include <cstddef>
#include <cstdint>

namespace fuzz {

// The bytes as a DDF text through the DDF grammar, with the console reporter wired as the
// program wires it, the writer and the listing.
void RunDdfBytes(const uint8_t* Data, size_t Size);

// The bytes as a ".zor" file through the ZOR reader, with its errors reported as the program
// reports them; when it reads without errors, through the converter to DDF text and that text
// through the DDF compile as RunDdfBytes does.
void RunZorBytes(const uint8_t* Data, size_t Size);

}  // namespace fuzz
