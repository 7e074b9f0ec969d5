#pragma once
// The writer of the older dialect: after every parse, also one with syntax errors, it writes
// the message file and the script source filled from the script template. It fills eight
// placeholders of the template and leaves any other as it stands. The node headers and node
// procedures pass through the temporary files "temp_procnames.tmp" and "temp_code.tmp" in the
// current folder, used under the folder's lock of those files as the compiler's writer uses
// them. The message file and the script are replaced
// together at the end, so a file that cannot be read or written (platform::FileError) keeps both
// earlier files; the temporary files written up to then stay. A message text that the game
// cannot read whole (platform::TextError) is refused before any file is written.
#include <functional>
#include <string>

#include "plugins/export/DdfModel.h"

namespace osprey {

class TDdfWriter {
 public:
  // The talk procedure code of the last run.
  std::string TalkProcText;

  // Writes the message file and the script source of the model, then calls CopyOutputToList
  // (when set) so that the grammar's own output reaches its listing.
  void WriteScriptAndMessages(const TDdfModel& Model, const std::function<void()>& CopyOutputToList);

  // The texts of the single steps.
  static std::string BuildTalkProcText(const TDdfModel& Model);
  static std::string MessageFileText(const TDdfModel& Model);
  static std::string NodeHeadersText(const TDdfModel& Model);
  static std::string NodeProcsText(const TDdfModel& Model);
};

}  // namespace osprey
