#pragma once
// What the upload window of Net_Pelican does without the window: the remote names and the public
// address of the dialogue file, and the upload and removal conversations with the FTP server.
// The window hands over what it shows through UploadStatus.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ftp.h"
#include "platform/ini.h"

namespace pelican {

// The information label's design-time text; its slots take the dialogue's file name (the full
// path), NPC name, location, description and node count.
inline constexpr const char* kInfoTemplate =
    "<u>Information</u><br>Dialogue filename: <b>%s</b><br> NPC Name: <b>%s</b><br> Location: "
    "<b>%s</b><br> Description:<b>%s</b><br> Number of nodes: <b>%d</b>";

// The plug-in's settings; none is built in.
struct PelicanSettings {
  std::string FtpHost;
  std::string FtpPort = "21";
  std::string FtpUser;
  std::string FtpPassword;
  std::string WebBaseAddress;  // scheme and host, no trailing slash
  std::vector<std::string> UploadFolders;
};

// The settings file below the editor's base folder (which has no trailing separator).
std::string PelicanSettingsPath(const std::string& basepath);
// Section "[Net_Pelican]" with the keys FtpHost, FtpPort, FtpUser, FtpPassword and
// WebBaseAddress, and section "[UploadFolders]" whose values, in file order, are the folders.
PelicanSettings ReadPelicanSettings(const platform::IniFile& ini);

// The information text: infoTemplate with its slots filled; FormatError when they do not fit.
std::string DialogueInfoText(const std::string& infoTemplate, const std::string& fileName,
                             const std::string& npcName, const std::string& location,
                             const std::string& description, int32_t nodeCount);

// The name an upload of remoteName travels under until it is complete: in the same folder, with
// the same extension (servers that take only some kinds of file take it), and a random part that
// no other upload takes. Empty for an empty name.
std::string TemporaryUploadName(const std::string& remoteName);

// The window's side of a transfer.
class UploadStatus {
 public:
  virtual ~UploadStatus() = default;
  // The status line: the client's latest text.
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void SetProgressMax(int64_t max) = 0;
  virtual void SetProgressPosition(int64_t position) = 0;
  // The host's debug log (SendDebugMSG).
  virtual void SendDebug(const std::string& msg) = 0;
  // Runs while the client waits for the server: the window keeps its messages flowing here.
  virtual void Idle() {}
};

class FtpUploader {
 public:
  FtpUploader(PelicanSettings settings, UploadStatus& status);
  FtpUploader(const FtpUploader&) = delete;
  FtpUploader& operator=(const FtpUploader&) = delete;

  // When the window opens: the dialogue's file (the snapshot's FileName) and the first folder.
  // Remote file name := its file-name part, remote folder := "/dialogue/" + folder.
  void OpenDialogue(const std::string& fileName, const std::string& folder);
  // The user picked a folder: remote folder := "dialogue/" + folder (below the login folder).
  void PickFolder(const std::string& folder);

  const std::string& RemoteFileName() const { return client_.hostFileName; }
  const std::string& RemoteFolder() const { return client_.hostDirName; }
  // WebBaseAddress + "/project/dialogue/" + folder + "/" + remote file name.
  const std::string& UploadUrl() const { return uploadUrl_; }

  // "Upload": from now on the client's error texts reach the status line too. The file goes to a
  // temporary name and is renamed onto the dialogue's name only once the server has it whole, so
  // that a failed upload never costs the server its earlier copy; the last status line says
  // what the server holds and why an upload stopped.
  void Upload();
  // "Remove File".
  void Remove();

  const PelicanSettings& Settings() const { return settings_; }
  platform::FtpClient& Client() { return client_; }

 private:
  void SetFolder(const std::string& folder);
  // A text of the session: on the status line until a step has failed, then in the debug log, so
  // that the failure stays the last status and is shown once.
  void ShowStatus(const std::string& text);
  // An error text of the client: shown as above unless it is the text just shown (the client
  // shows most failures as display texts too); during a step that counts it is the failure.
  void ShowError(const std::string& text);
  void ReadyToTransmit();
  // Starts a session with no failure yet.
  void BeginSession();
  // Connects; false when the control connection is closed afterwards.
  bool Connect();
  // Passes ok on; the first failed step of a session keeps the status text it left in failure.
  bool Step(bool ok);

  // What the server holds under the dialogue's name when an upload ends.
  enum class Holds {
    NewFile,    // the complete new file
    Earlier,    // the earlier copy, unchanged
    Nothing,    // no file of that name
    AsItWas,    // whatever it held before (it was not known whether it had a copy)
    Part,       // a part of the new file: a plain STOR failed
    Unknown,    // the connection ended while the name was being replaced
  };
  struct Outcome {
    Holds holds = Holds::AsItWas;
    std::string why;         // why it stopped; empty when the new file is there
    bool ownName = false;    // sent under its own name: the server refused the temporary way
    std::string leftOver;    // a temporary that could not be removed
    std::string kept;        // a temporary kept as the one copy of the new file
    int64_t partBytes = -1;  // the size of a part under the name
  };
  // The transfer proper, in the remote folder: the temporary STOR, its SIZE, RNFR/RNTO, and on
  // failure DELE of the temporary, or a plain STOR where the server refuses the temporary way.
  Outcome Transfer();
  // The plain STOR of the dialogue's name, the window told why; a temporary the server holds is
  // removed once the name holds the new file.
  Outcome PutUnderOwnName(const std::string& why, Holds before, const std::string& temporary);
  // What holds means when the name had an earlier copy, none, or it is not known (SIZE's answer).
  Holds Unchanged() const;
  // Why the last Put stopped: no reply, a refusal, or a stalled line with its bytes.
  std::string PutFailure() const;
  // Removes the temporary when the server may hold it; its name when that could not be done.
  std::string RemoveTemporary(const std::string& temporary);
  std::string OutcomeText(const Outcome& outcome) const;

  PelicanSettings settings_;
  UploadStatus& status_;
  platform::FtpClient client_;
  std::string fileName_;  // the dialogue's file as the snapshot names it
  std::string uploadUrl_;
  std::string lastText_;  // the session's last text, on the status line or in the debug log
  std::string failure_;   // the session's first failure, on the status line; empty while none
  bool failureCounts_ = true;  // false during a step whose failure is none (SIZE)
  int64_t earlierSize_ = -1;   // the size of the earlier copy in the folder; -1: none or not known
  bool earlierKnown_ = false;  // the server told whether there is one
  bool running_ = false;
};

}  // namespace pelican
