#include "bench/benchpaths.h"

#include "ddf/DLGDef.h"

namespace bench {

int32_t CompileDdfFile(const std::string& Path) {
  ddf::TDLGDef grammar;
  grammar.SourceFileName = Path;
  grammar.Execute();
  return static_cast<int32_t>(grammar.Errors.size());
}

}  // namespace bench
