#pragma once
// The upload window of Net_Pelican: what the editor's current dialogue is, where it goes and
// under which address it is published, with "Upload", "Remove File" and "Close". The transfers
// themselves are FtpUploader's; the window shows what it reports.
#include <cstdint>
#include <string>

#include "plugins/pelican/ftpupload.h"
#include "ui/forms.h"
#include "zor/SharedDLGData.h"

namespace pelican {

class Tform1 : public ui::Form, public UploadStatus {
 public:
  explicit Tform1(PelicanSettings settings);

  // Fills the window from a fresh snapshot of the editor's dialogue.
  void ShowDialogueInfo();

  void Button2Click();    // "Upload"
  void Button3Click();    // "Remove File"
  void Button1Click();    // "Close"
  void ComboBox1Click();  // a folder picked from the list
  // The window's destroy handler; it touches no member, the window being half gone then.
  static void FormDestroy();

  // The client's events, as FtpUploader hands them on: display (and, after the first upload,
  // error) texts, the progress bar's range and position, the debug line of a connected session,
  // and the waits for the server.
  void ShowStatus(const std::string& text) override;
  void SetProgressMax(int64_t max) override;
  void SetProgressPosition(int64_t position) override;
  void SendDebug(const std::string& msg) override;
  void Idle() override;

  FtpUploader& Uploader() { return uploader_; }

 private:
  // The address, the information label and the address memo for the folder now chosen.
  void ShowFolderAndInfo();

  FtpUploader uploader_;
};

// The window of the running RunPlugin call; null outside one.
extern Tform1* UploadForm;
// The editor's dialogue as it was when the window opened (host-owned, read only).
extern zor::dialog* UploadSnapshot;
// The information label's design-time text, the template of what it shows.
extern std::string InfoTemplate;
// The public address of the dialogue file in the chosen folder.
extern std::string UploadUrl;

// RunPlugin's work: a new window with the settings below basepath, its messages dispatched until
// it is hidden; the window is freed before this returns.
void RunUploadWindow(const std::string& basepath);

}  // namespace pelican
