// The program's one window: the account fields, the picture box, the size and
// slice-count fields with their buttons, the output box and the status bar,
// under a menu bar with the ways in (open, paste), the 页面库 view of the
// pages published before (page_library_dialog.h), the link format and the
// format of the uploaded pictures.
//
// The controls' layout is the window's smallest size; a larger window gives the
// extra room to the picture box and the output box (ClientArea). The Secret
// field shows dots until its eye toggle is pressed. Which controls can be used
// follows from the window's state (RefreshEnabledControls).
//
// A picture comes in by a drop, by "打开…" (a file dialog), by a paste (a copied
// file, taken like a drop of it, or a copied picture, kept as a PNG in the
// working folder named after the time) and from the command line. Each is the
// drop's command on that file.
//
// Several pictures at once (a drop, a choice in the dialog, copied files, the
// command line) make one job: the first picture that can be taken is the
// working picture, shown with its cuts, and the output box names the others
// as queued. 上传 publishes the first as it is shown (the count typed, the
// resize made), then each of the others in turn as a page of its own, with the
// count its drop proposes (or the largest strip height's), each page's lines
// after a line naming its picture; one progress bar and one 取消 for all.
// 重传 is for a job of one picture.
//
// The picture box shows the working picture, decoded by the program itself
// off the GUI thread (PreviewDecoder), with the cuts of the plan an upload would
// carry out now (CurrentPlan), redrawn as the slice count, the site or the
// picture change. With smart cuts chosen, the picture's CutProfile is computed
// off the GUI thread too (CutProfileWorker); until it is there the box draws no
// cuts. A click on it, or "预览" (Ctrl+P, F5), opens the scrollable view of the
// cuts at the picture's own width.
//
// The check box "覆盖同名" chooses whether a publish replaces other content
// stored under its keys. It starts off and, like every other window option
// (the link format, the pictures' format, 智能切割 and 最大高度, the window's
// size and place), is remembered in a file of its own (QSettings, organisation "Tessellon",
// application "tessellon", INI format in the user's configuration folder),
// never in the account's settings file.
//
// The line above the picture box (OptionsLine) tells the options an upload
// would use and opens the 选项 menu when clicked. An upload that ends while
// the window is not in front is announced (environment.announceJob).
//
// The window only reads its fields and shows results; the work lives in the app
// library. It runs on the GUI thread.
//
// An upload runs through a PublishController, off the GUI thread; meanwhile the
// upload button reads "取消" and stops it, as closing the window does: the job
// ends within about a second even when the service does not answer. After a
// job that left pictures unstored, "重传" beside it sends those alone
// (app/publish/publish_retry.h) while the picture and its plan stay the same.
// A tip on a line of the output box names the picture it is of.

#ifndef TESSELLON_WINDOW_MAIN_WINDOW_H_
#define TESSELLON_WINDOW_MAIN_WINDOW_H_

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/config/app_paths.h"
#include "app/config/service_environment.h"
#include "app/config/settings_file.h"
#include "app/present/job_notice.h"
#include "app/publish/link_format.h"
#include "app/publish/publish_command.h"
#include "app/publish/publish_plan.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/working_picture.h"
#include "codec/text.h"
#include "library/page_record.h"
#include "storage/cdn_refresh.h"
#include "storage/qiniu_client.h"
#include "window/cut_options_menu.h"
#include "window/cut_preview_dialog.h"
#include "window/drop_reader.h"
#include "window/name_mode_menu.h"
#include "window/page_library_dialog.h"
#include "window/picture_handover.h"
#include "window/publish_controller.h"
#include "window/strip_format_menu.h"

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tessellon {

class CutPreviewBox;
class CutProfileWorker;
class InstanceGuard;
class OptionsLine;
class PreviewDecoder;

// What the window needs from its surroundings; tests replace each part.
struct WindowEnvironment {
  AppPaths paths;
  // The lock that marks the running copy, and the folder its file lives in
  // (empty: the user's runtime folder).
  std::string instanceLockName = "tessellon2.0";
  std::filesystem::path instanceLockFolder;
  // The pictures named on the command line. A second copy offers the first of
  // them to the running copy (PictureHandover) instead of showing its notice.
  QStringList commandLinePictures;
  // How long such a copy waits for the running copy's answer before it shows
  // its notice instead: long enough for a copy busy with a large picture.
  int handoverWaitMs = 5000;
  // Shows an information box (caption, text) and returns when it is dismissed.
  std::function<void(const QString&, const QString&)> inform;
  // Shows a warning box (caption, text) and returns when it is dismissed.
  std::function<void(const QString&, const QString&)> warn;
  // Asks a yes-or-no question (caption, text) and returns true for yes; the
  // 页面库 view takes no page down without it.
  std::function<bool(const QString&, const QString&)> confirm;
  // Shows a plain box with an OK button and no icon (caption, text).
  std::function<void(const QString&, const QString&)> notify;
  // Asks for the files to open (caption, name filter; several may be chosen)
  // and returns their paths, none when the choice was cancelled.
  std::function<QStringList(const QString&, const QString&)> chooseFiles;
  // What the clipboard holds (null when nothing); when empty, the
  // application's clipboard is read.
  std::function<const QMimeData*()> clipboardContents;
  // The hosts and certificate file the environment chose (main reads them with
  // ReadServiceEnvironment); empty parts leave the client's own.
  ServiceEnvironment service;
  // Strips an upload sends at once (see PublishJob).
  int publishJobs = kDefaultPublishJobs;
  // Announces an upload that ended while the window was not the active window
  // (or was minimised), with its counts; not a stopped one (the user stopped it
  // from the window, or closed it). main gives AnnounceFinishedJob (a desktop
  // notification, job_notifier.h); nothing when empty.
  std::function<void(QWidget* window, const FinishedJob& job)> announceJob;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(QiniuClient& client, WindowEnvironment environment);
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The start-up steps: creates the working folder, loads the settings, hands the
  // account to the client and runs the single-instance guard; then gives the
  // client the environment's hosts and certificate file (a file that cannot be
  // used is reported with a warning and left out) and listens for pictures
  // handed over by later starts. Returns false in a second copy: the caller
  // then ends the process without showing the window, and no shutdown step
  // runs. A second copy given pictures on its command line first offers the
  // first one to the running copy and, when that took it, ends quietly;
  // otherwise (or without pictures) it returns after its notice was dismissed.
  bool OnWindowCreated();

  // The shutdown steps, run once when the window closes: the drop target is
  // withdrawn, the working folder emptied and the settings file written.
  void OnWindowDestroying();

  // Appends text to the end of the output box ("\r\n" line breaks).
  void AppendOutput(const QString& text);
  // Writes a message to status panel 1.
  void ShowStatus(const QString& text);

  // The site address of the settings file at start-up, then as the last upload
  // read it from its field.
  const Text& siteAddress() const { return siteAddress_; }

  // The commands, as the drop target and the buttons run them. A drop (and
  // every other way in) reads and measures its picture off the GUI thread
  // (DropReader) and takes it once read; meanwhile the picture before it stays
  // shown, cannot be resized or uploaded, and a later drop replaces this one.
  void OnFileDropped(const std::vector<std::filesystem::path>& files);
  void OnResizeClicked();
  // Starts an upload, or stops the one running. The upload reads the four
  // account fields as they stand and hands them to the client (its hosts and
  // connection options stay); it refuses, sending nothing, while ID, Secret or
  // Bucket is empty or a field cannot be used. Once it has stored a picture
  // with fields that differ from the settings file, the file is rewritten with
  // them.
  void OnUploadClicked();
  // Sends again, as its own upload, the pictures the last job did not store,
  // when the picture and the plan are still that job's (see publish_retry.h).
  // Nothing otherwise: the button is disabled then.
  void OnRetryClicked();
  void OnClearClicked();
  void OnCopyClicked();
  // The ways in besides the drop. Open asks environment.chooseFiles for
  // pictures and drops them. Paste drops the local files the clipboard names, or
  // else writes the picture it holds to the working folder as
  // "粘贴-YYYYMMDD-HHMMSS.png" (local time) and drops that; with neither, the
  // status bar says so. Both do nothing while an upload runs.
  void OnOpenTriggered();
  void OnPasteTriggered();
  // Drops the pictures named on the command line once the event loop runs (a
  // relative name is taken from the current folder). Nothing for an empty list.
  void OpenFromCommandLine(const QStringList& files);
  // A picture a later start of the program handed over (an absolute path):
  // brings the window to the front and, unless a drop would be refused now (an
  // upload runs, or a dialog of the program blocks the window), drops it once
  // the event loop runs. Returns kTaken, or why it was refused; a refusal for
  // an upload or a dialog is also said in the output box.
  PictureHandover::Answer OnPictureHandedOver(const QString& path);
  // Opens the scrollable view of the cuts for the working picture and the plan
  // as it stands (closing one already open). Nothing without a picture.
  void OnPreviewTriggered();
  // Opens the 页面库 view of environment.paths.libraryFile (closing one
  // already open). It takes pages down with the account fields as they stand
  // (handed to the client as an upload does), never while an upload runs.
  void OnPageLibraryTriggered();
  // 再次发布 of the 页面库 view: sets the options (link format, cuts, strip
  // format, names) to the page's, takes the page's picture as a drop, and
  // once it is read sets the page's count and starts the upload. Returns why
  // it cannot (UTF-8): an upload runs, or the picture is not where the page
  // says; empty when it has begun.
  std::string PublishPageAgain(const PageRecord& page);

  // The plan an upload would carry out now: the working picture, the slice
  // count and the site as typed (an unusable site as empty), in the link
  // format and the cuts chosen. The upload and the previews all take their plan
  // from here; `forPreview` plans the cuts even while the site is unusable
  // (with links nobody sees), so the preview shows them before it is typed.
  // With smart cuts chosen and the picture's profile still coming from its
  // worker, the plan computes it here (the upload or the view asked before it
  // came: rare), so its rows are always the smart ones.
  PublishPlan CurrentPlan(bool forPreview = false) const;
  // True while a dropped picture is being read.
  bool IsReadingDrop() const;
  // Runs the GUI thread's events until the picture being read has been taken
  // or refused (true at once when none is read), or `timeoutMs` has passed
  // (false).
  bool WaitForDrop(int timeoutMs = 60000);
  // Runs the GUI thread's events until the picture box has its decoded copy
  // (true), or `timeoutMs` has passed (false).
  bool WaitForPreview(int timeoutMs = 60000);
  // The same for the picture's CutProfile once it has been asked of the worker
  // (true at once when none is being computed).
  bool WaitForCutProfile(int timeoutMs = 60000);
  // The picture the commands work on.
  const WorkingPicture& workingPicture() const { return picture_; }
  // The pictures dropped with it, published after it by the next upload.
  const std::vector<std::filesystem::path>& queuedPictures() const { return queued_; }
  // What became of each picture of the last upload (see PublishController).
  const PagesOutcome& lastPages() const { return publisher_->pages(); }
  // The open view of the cuts, or null.
  CutPreviewDialog* previewDialog() const { return previewDialog_.data(); }
  // The open 页面库 view, or null.
  PageLibraryDialog* pageLibraryDialog() const { return pageLibraryDialog_.data(); }

  // The link format the next upload writes its lines in; choosing one from the
  // menu keeps it with the window options.
  LinkFormat linkFormat() const { return linkFormat_; }
  // The format the next upload encodes its pictures in (nothing: PNG strips
  // under the picture's own extension); chosen from the menu's "格式" and kept
  // with the window options.
  std::optional<StripFormat> stripFormat() const;
  // How uploads are named (选项 - 文件名).
  NameMode nameMode() const;
  // Where the next upload cuts (智能切割, 最大高度 in the 选项 menu), kept with
  // the window options.
  const CutChoice& cutChoice() const { return cutOptions_->choice(); }

  // True while an upload runs on its worker thread.
  bool IsUploading() const { return publisher_->running(); }
  // Blocks until a running upload has ended and its results are shown.
  void WaitForUpload();
  // Asks a running upload to stop; its results are shown when it has ended.
  // Nothing happens when no upload runs.
  void StopUpload();
  // Shows the whole upload's progress in the status bar's progress bar.
  void ShowJobProgress(const PagesProgress& progress);

 protected:
  // The paste key in a text field takes a copied picture or file as 粘贴
  // does, instead of writing its name or link into the field.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The preview's decode found the picture damaged: says so and refuses 上传.
  void TakePreviewDamage();
  // What the clipboard holds now (the tests may give their own).
  const QMimeData* ClipboardData() const;
  void BuildControls();
  void BuildStatusBar();
  void BuildMenus();
  void BuildSecretToggle();
  // Chooses the link format and checks its menu entry.
  void SetLinkFormat(LinkFormat format);
  // The options line above the picture box tells the options as they stand.
  void ShowOptions();
  // With a largest strip height chosen, the slice-count field shows the count
  // it gives.
  void ShowCutCount();
  void LoadSettings();
  // The window options of their own file: read at start-up, written when
  // changed.
  void LoadWindowOptions();
  void SaveWindowOptions();
  // The window's size and place: restored before it is shown, saved as it
  // closes.
  void RestoreWindowPlace();
  void SaveWindowPlace();
  void ApplyServiceEnvironment();
  // The four account fields as typed, in code page 936. `*unusable` names the
  // first field code page 936 cannot hold (null when none); the fields after it
  // are left empty.
  Settings TypedAccount(const char** unusable) const;
  // The four fields for a command, or nothing after the notice refusing them
  // was put in the output box.
  std::optional<Settings> AccountForCommand();
  void SaveSettings();
  // Replaces the settings file with `settings`; warns when it cannot be written.
  // A file refused at start-up is never written over.
  void WriteSettings(const Settings& settings);
  void ResetTempFolder();
  void ShowPicture();
  // Decodes the box's copy of the working picture at the size the box wants.
  void DecodePreview();
  // Hands the box the plan as it stands; with smart cuts waiting for the
  // picture's profile, asks the worker for it and hands an empty plan meanwhile.
  void UpdateCutPreview();
  // Keeps a profile the worker computed for the present picture.
  void TakeCutProfile(std::shared_ptr<const CutProfile> profile);
  // Starts reading a dropped (opened, pasted, handed-over) picture.
  void ReadDrop(const std::filesystem::path& file, DropReader::Reading reading);
  // Shows what a drop (or another way in) gave and takes its picture.
  void TakeDroppedPicture(DropOutcome outcome);
  // Sets which controls can be used from the window's state alone: whether an
  // upload runs, whether there is a picture, whether a largest strip height is
  // chosen. Called wherever one of them changes.
  void RefreshEnabledControls();
  // 重传 can be used while no upload runs and the retry the last job left
  // fits the plan as it stands; a plan that no longer fits ends the retry.
  void RefreshRetryButton();
  // Starts an upload of the plan as it stands, or with `retry` of the pictures
  // the last job left unstored.
  void StartUpload(bool retry);
  void FinishUpload(const PublishOutcome& outcome);

  QiniuClient& client_;
  WindowEnvironment environment_;
  // The single-instance lock and, while the window runs, the hand-over of
  // pictures from later starts.
  std::unique_ptr<InstanceGuard> instance_;
  bool shutDown_ = false;

  // Application state shared by the commands.
  Text siteAddress_;
  // What the settings file holds as far as the window knows: as loaded at
  // start-up, then as last written.
  Settings savedSettings_;
  // Why the settings file was not read at start-up (empty when it was read or
  // missing): such a file stays as it is.
  std::string settingsRefusal_;
  // The fields the running (or last) upload took.
  Settings uploadAccount_;
  // What 重传 sends: the last job's plan with the pictures it stored marked
  // stored before; none when it left nothing, or the picture or plan changed.
  std::optional<PublishPlan> retry_;
  // What 复制单图链接 copies: the link of the last job's whole picture, or the
  // links of its stored strips one per line; empty until a job stored one.
  Text copyLinks_;
  // The picture's data was found cut short or corrupt, by the drop or by the
  // preview's full decode: 上传 refuses it.
  bool pictureDamaged_ = false;
  // Where the links of replaced pictures are refreshed (the environment's
  // choice, or the service's own host).
  Text refreshHost_ = kDefaultRefreshHost;
  WorkingPicture picture_;
  // The file the working picture was taken from, and the pictures dropped
  // with it, to be published after it.
  std::filesystem::path pictureFile_;
  std::vector<std::filesystem::path> queued_;

  // Runs the upload off the GUI thread, so the window stays live.
  PublishController* publisher_ = nullptr;

  QLineEdit* idField_ = nullptr;
  QLineEdit* secretField_ = nullptr;
  QLineEdit* bucketField_ = nullptr;
  QLineEdit* siteField_ = nullptr;
  CutPreviewBox* pictureBox_ = nullptr;
  PreviewDecoder* previewDecoder_ = nullptr;
  DropReader* dropReader_ = nullptr;
  CutProfileWorker* profileWorker_ = nullptr;
  // Waits for a growing window to settle before the box's copy is decoded again.
  QTimer* sharpenTimer_ = nullptr;
  QPointer<CutPreviewDialog> previewDialog_;
  QPointer<PageLibraryDialog> pageLibraryDialog_;
  // A page to publish again once its picture, being read, is taken: the file
  // and the count it was published with.
  struct PendingAgain {
    std::filesystem::path file;
    std::string sliceCount;
  };
  std::optional<PendingAgain> pendingAgain_;
  QLineEdit* widthField_ = nullptr;
  QLineEdit* heightField_ = nullptr;
  QPushButton* resizeButton_ = nullptr;
  QPushButton* uploadButton_ = nullptr;
  QPushButton* retryButton_ = nullptr;
  QRadioButton* proportionalRadio_ = nullptr;
  QRadioButton* freeRadio_ = nullptr;
  QLineEdit* sliceCountField_ = nullptr;
  QCheckBox* overwriteBox_ = nullptr;
  OptionsLine* optionsLine_ = nullptr;
  QPlainTextEdit* outputBox_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QLabel* statusCaption_ = nullptr;
  QLabel* statusMessage_ = nullptr;
  QLabel* statusRegion_ = nullptr;
  // The whole upload's progress, in bytes and strips; hidden when idle.
  QProgressBar* jobProgress_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* pasteAction_ = nullptr;
  QMenu* optionsMenu_ = nullptr;
  QAction* previewAction_ = nullptr;
  QAction* secretToggle_ = nullptr;
  std::vector<std::pair<LinkFormat, QAction*>> linkFormatActions_;
  CutOptionsMenu* cutOptions_ = nullptr;  // owned by the 选项 menu
  LinkFormat linkFormat_ = LinkFormat::kHtml;
  StripFormatMenu* stripFormatMenu_ = nullptr;
  NameModeMenu* nameModeMenu_ = nullptr;  // 选项 - 文件名
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_MAIN_WINDOW_H_
