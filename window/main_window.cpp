#include "window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <initializer_list>

#include "app/config/account_fields.h"
#include "app/config/settings_file.h"
#include "app/config/trusted_certificates.h"
#include "app/pages/page_again.h"
#include "app/present/command_messages.h"
#include "app/present/config_text.h"
#include "app/present/job_notice.h"
#include "app/present/library_text.h"
#include "app/present/options_summary.h"
#include "app/present/pages_text.h"
#include "app/present/publish_text.h"
#include "app/present/strip_size_summary.h"
#include "app/present/workspace_text.h"
#include "app/publish/publish_plan.h"
#include "app/publish/publish_retry.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/pasted_picture.h"
#include "app/workspace/resize_command.h"
#include "app/workspace/working_folder.h"
#include "codec/encoding.h"
#include "window/client_area.h"
#include "window/cut_preview_box.h"
#include "window/cut_preview_dialog.h"
#include "window/cut_profile_worker.h"
#include "window/drop_reader.h"
#include "window/eye_icon.h"
#include "window/instance_guard.h"
#include "window/options_line.h"
#include "window/output_line_tips.h"
#include "window/preview_decoder.h"
#include "window/qt_text.h"

namespace tessellon {
namespace {

// The window's smallest height below the menu bar, status bar included; the
// client area gives the smallest width. With the thin frame and title bar a
// window manager adds, the outer size comes close to 308 x 616 plus the menu
// bar.
constexpr int kClientHeight = 592;
constexpr int kStatusCaptionWidth = 50;
// The upload button's caption, and what it reads while an upload runs.
constexpr char kUploadCaption[] = "上  传";
constexpr char kStopCaption[] = "取消";
// The window options' file (see main_window.h) and the check box's entry.
constexpr char kOptionsOrganisation[] = "Tessellon";
constexpr char kOptionsApplication[] = "tessellon";
constexpr char kOverwriteOption[] = "publish/overwrite";
constexpr char kLinkFormatOption[] = "publish/links";
constexpr char kSizeOption[] = "window/size";
constexpr char kPlaceOption[] = "window/place";
constexpr char kMaximizedOption[] = "window/maximized";
// What "打开…" offers: the formats the program reads, in either case, then any
// file (a drop takes any file too).
constexpr char kOpenCaption[] = "打开图片";
constexpr char kOpenFilter[] =
    "图片 (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.PNG *.JPG *.JPEG *.GIF *.BMP *.TIF "
    "*.TIFF);;所有文件 (*)";
constexpr char kShowSecret[] = "显示密钥";
constexpr char kHideSecret[] = "隐藏密钥";

QSettings WindowOptionsFile() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope,
                   QString::fromUtf8(kOptionsOrganisation), QString::fromUtf8(kOptionsApplication));
}

// The local files among `data`'s links (none for null).
std::vector<std::filesystem::path> LocalFiles(const QMimeData* data) {
  std::vector<std::filesystem::path> files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(PathFromQString(url.toLocalFile()));
  }
  return files;
}

// The names a command line gives, as absolute paths: a relative name is taken
// from the current folder, and a link to a local file (as a file manager may
// hand over) as that file.
QStringList AbsoluteNames(const QStringList& files) {
  QStringList names;
  for (const QString& file : files) {
    const QUrl url(file);
    names.push_back(QFileInfo(url.isLocalFile() ? url.toLocalFile() : file).absoluteFilePath());
  }
  return names;
}

}  // namespace

MainWindow::MainWindow(QiniuClient& client, WindowEnvironment environment)
    : client_(client), environment_(std::move(environment)) {
  BuildControls();
  publisher_ = new PublishController(this);
  connect(publisher_, &PublishController::progressed, this, &MainWindow::ShowStatus);
  connect(publisher_, &PublishController::appended, this, &MainWindow::AppendOutput);
  connect(publisher_, &PublishController::jobProgressed, this, &MainWindow::ShowJobProgress);
  connect(publisher_, &PublishController::finished, this, &MainWindow::FinishUpload);
  dropReader_ = new DropReader(this);
  connect(dropReader_, &DropReader::Read, this, [this](std::shared_ptr<DropOutcome> outcome) {
    SettleDroppedPicture(*outcome, environment_.paths.workingFolder);
    const bool taken = outcome->picture.has_value();
    TakeDroppedPicture(std::move(*outcome));
    // A page published again goes up once its picture is the one shown.
    std::optional<PendingAgain> again = std::move(pendingAgain_);
    pendingAgain_.reset();
    if (again && taken && pictureFile_ == again->file) {
      sliceCountField_->setText(QString::fromStdString(again->sliceCount));
      ShowCutCount();
      OnUploadClicked();
    }
  });
  new OutputLineTips(outputBox_, publisher_);
  RefreshEnabledControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  setWindowTitle(QString::fromUtf8("七牛Tessellon- By:Orvane"));
  // The controls have fixed sizes, so the font must be small and narrow enough
  // for every caption to fit: 12 pixels of a CJK face whose Latin letters are
  // narrow too.
  QFont font = this->font();
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                    QStringLiteral("WenQuanYi Micro Hei"), font.family()});
  font.setPixelSize(12);
  setFont(font);

  BuildStatusBar();
  // The client area fills what the status bar leaves of the smallest size.
  auto* area = new ClientArea(kClientHeight - statusBar()->sizeHint().height(),
                              QString::fromUtf8(kUploadCaption), this);
  setCentralWidget(area);
  const ClientArea::Controls& c = area->controls();
  idField_ = c.idField;
  secretField_ = c.secretField;
  bucketField_ = c.bucketField;
  siteField_ = c.siteField;
  pictureBox_ = c.pictureBox;
  widthField_ = c.widthField;
  heightField_ = c.heightField;
  resizeButton_ = c.resizeButton;
  uploadButton_ = c.uploadButton;
  retryButton_ = c.retryButton;
  proportionalRadio_ = c.proportionalRadio;
  freeRadio_ = c.freeRadio;
  sliceCountField_ = c.sliceCountField;
  outputBox_ = c.outputBox;
  copyButton_ = c.copyButton;
  clearButton_ = c.clearButton;
  overwriteBox_ = c.overwriteBox;
  optionsLine_ = c.optionsLine;

  previewDecoder_ = new PreviewDecoder(this);
  connect(previewDecoder_, &PreviewDecoder::Decoded, pictureBox_, &CutPreviewBox::SetImage);
  connect(previewDecoder_, &PreviewDecoder::FoundDamage, this, &MainWindow::TakePreviewDamage);
  connect(pictureBox_, &CutPreviewBox::Clicked, this, &MainWindow::OnPreviewTriggered);
  profileWorker_ = new CutProfileWorker(this);
  connect(profileWorker_, &CutProfileWorker::Computed, this, &MainWindow::TakeCutProfile);
  // A box grown past its copy's sharpness gets a larger copy once the window
  // has stopped growing.
  sharpenTimer_ = new QTimer(this);
  sharpenTimer_->setSingleShot(true);
  sharpenTimer_->setInterval(200);
  connect(sharpenTimer_, &QTimer::timeout, this, [this] {
    if (pictureBox_->ImageTooSmall() && !previewDecoder_->IsBusy()) DecodePreview();
  });
  connect(pictureBox_, &CutPreviewBox::Resized, sharpenTimer_, qOverload<>(&QTimer::start));

  connect(resizeButton_, &QPushButton::clicked, this, &MainWindow::OnResizeClicked);
  connect(uploadButton_, &QPushButton::clicked, this, &MainWindow::OnUploadClicked);
  connect(retryButton_, &QPushButton::clicked, this, &MainWindow::OnRetryClicked);
  connect(clearButton_, &QPushButton::clicked, this, &MainWindow::OnClearClicked);
  connect(copyButton_, &QPushButton::clicked, this, &MainWindow::OnCopyClicked);
  connect(overwriteBox_, &QCheckBox::toggled, this, &MainWindow::SaveWindowOptions);
  // The options line opens the menu it sums up, where a change can be made.
  connect(optionsLine_, &OptionsLine::Clicked, this, [this] {
    if (optionsMenu_->isEnabled())
      optionsMenu_->popup(optionsLine_->mapToGlobal(QPoint(0, optionsLine_->height())));
  });
  // The cuts drawn follow what the plan reads as it is typed.
  connect(sliceCountField_, &QLineEdit::textChanged, this, &MainWindow::UpdateCutPreview);
  connect(siteField_, &QLineEdit::textChanged, this, &MainWindow::UpdateCutPreview);

  BuildSecretToggle();
  BuildMenus();
  for (QLineEdit* field : findChildren<QLineEdit*>()) field->installEventFilter(this);

  setAcceptDrops(true);
  // The client area's smallest size is the window's; the menu bar comes on top.
  setMinimumSize(ClientArea::kSmallestWidth, kClientHeight + menuBar()->sizeHint().height());
  resize(minimumSize());
  move(50, 50);
  // The controls get their places now rather than when the window is first
  // shown, so that they are where they belong from the start.
  layout()->activate();
  area->layout()->activate();
}

void MainWindow::BuildStatusBar() {
  // The status bar lines up along the window's bottom edge: panel 0 holds the
  // fixed caption, panel 1 every status message.
  QStatusBar* bar = statusBar();
  bar->setObjectName(QString::fromUtf8("状态条1"));
  bar->setSizeGripEnabled(false);
  statusCaption_ = new QLabel(QString::fromUtf8("状态："), bar);
  statusCaption_->setObjectName("statusPanel0");
  statusCaption_->setFixedWidth(kStatusCaptionWidth);
  statusMessage_ = new QLabel(bar);
  statusMessage_->setObjectName("statusPanel1");
  bar->addWidget(statusCaption_);
  bar->addWidget(statusMessage_, 1);
  // The bucket's region, once the region query has told it.
  statusRegion_ = new QLabel(bar);
  statusRegion_->setObjectName("statusRegion");
  bar->addPermanentWidget(statusRegion_);
  // The upload's progress: bytes sent of the strips' bytes, strips in its text.
  jobProgress_ = new QProgressBar(bar);
  jobProgress_->setObjectName("jobProgress");
  jobProgress_->setMaximumWidth(110);
  jobProgress_->setTextVisible(true);
  bar->addPermanentWidget(jobProgress_);
  // No taller than the status texts, so the bar keeps its height when it shows.
  jobProgress_->setMaximumHeight(statusRegion_->sizeHint().height());
  jobProgress_->hide();
  // Turning the grip on lays the bar out again with its panels as they are
  // now, the progress bar hidden: its height is then the one it shows with,
  // which the client area's smallest height depends on.
  bar->setSizeGripEnabled(true);
}

void MainWindow::BuildSecretToggle() {
  secretField_->setEchoMode(QLineEdit::Password);
  const QColor colour = secretField_->palette().color(QPalette::Text);
  secretToggle_ = secretField_->addAction(EyeIcon(false, colour), QLineEdit::TrailingPosition);
  secretToggle_->setObjectName("secretToggle");
  secretToggle_->setCheckable(true);
  secretToggle_->setToolTip(QString::fromUtf8(kShowSecret));
  connect(secretToggle_, &QAction::toggled, this, [this, colour](bool shown) {
    secretField_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    secretToggle_->setIcon(EyeIcon(shown, colour));
    secretToggle_->setToolTip(QString::fromUtf8(shown ? kHideSecret : kShowSecret));
  });
}

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");
  QMenu* file = bar->addMenu(QString::fromUtf8("文件"));
  openAction_ = file->addAction(QString::fromUtf8("打开…"), this, &MainWindow::OnOpenTriggered);
  openAction_->setObjectName("openAction");
  openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // A line edit with the focus takes the paste keys for its own text first
  // (its ShortcutOverride), so this paste only acts elsewhere in the window.
  pasteAction_ = file->addAction(QString::fromUtf8("粘贴"), this, &MainWindow::OnPasteTriggered);
  pasteAction_->setObjectName("pasteAction");
  pasteAction_->setShortcuts(QKeySequence::Paste);
  previewAction_ =
      file->addAction(QString::fromUtf8("预览"), this, &MainWindow::OnPreviewTriggered);
  previewAction_->setObjectName("previewAction");
  previewAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F5)});
  QAction* pages =
      file->addAction(QString::fromUtf8("页面库…"), this, &MainWindow::OnPageLibraryTriggered);
  pages->setObjectName("pageLibraryAction");
  pages->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  file->addSeparator();
  QAction* quit = file->addAction(QString::fromUtf8("退出"), this, &QWidget::close);
  quit->setObjectName("quitAction");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* options = bar->addMenu(QString::fromUtf8("选项"));
  optionsMenu_ = options;
  QMenu* links = options->addMenu(QString::fromUtf8("链接格式"));
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const struct {
    LinkFormat format;
    const char* caption;
  } formats[] = {{LinkFormat::kHtml, "HTML 代码"},
                 {LinkFormat::kMarkdown, "Markdown"},
                 {LinkFormat::kUrl, "网址"}};
  for (const auto& f : formats) {
    QAction* action = links->addAction(QString::fromUtf8(f.caption));
    action->setObjectName(QStringLiteral("linkFormat_") +
                          QString::fromUtf8(LinkFormatName(f.format)));
    action->setCheckable(true);
    action->setChecked(f.format == linkFormat_);
    group->addAction(action);
    linkFormatActions_.emplace_back(f.format, action);
    connect(action, &QAction::triggered, this, [this, format = f.format] {
      SetLinkFormat(format);
      ShowOptions();
      SaveWindowOptions();
    });
  }
  cutOptions_ = new CutOptionsMenu(options, this);
  cutOptions_->changed = [this] {
    ShowCutCount();
    RefreshEnabledControls();
    UpdateCutPreview();
    ShowOptions();
    SaveWindowOptions();
  };
  stripFormatMenu_ = new StripFormatMenu(options, this);
  stripFormatMenu_->changed = [this] {
    UpdateCutPreview();  // the keys it shows take the format's extension
    ShowOptions();
    SaveWindowOptions();
  };
  nameModeMenu_ = new NameModeMenu(options, this);
  nameModeMenu_->changed = [this] {
    UpdateCutPreview();  // the keys it shows have the fingerprint's place
    ShowOptions();
    SaveWindowOptions();
  };
  ShowOptions();
}

void MainWindow::ShowOptions() {
  optionsLine_->SetSummary(QString::fromStdString(
      PublishOptionsSummary(stripFormat(), cutOptions_->choice(), linkFormat_, nameMode())));
}

void MainWindow::ShowCutCount() {
  const std::int32_t maxHeight = cutOptions_->choice().maxHeight;
  if (maxHeight > 0 && picture_.height > 0) {
    sliceCountField_->setText(QString::number(CountForMaxHeight(picture_, maxHeight)));
  }
}

NameMode MainWindow::nameMode() const {
  return nameModeMenu_ != nullptr ? nameModeMenu_->mode() : NameMode::kOriginal;
}

std::optional<StripFormat> MainWindow::stripFormat() const {
  return stripFormatMenu_ != nullptr ? stripFormatMenu_->format() : std::nullopt;
}

void MainWindow::SetLinkFormat(LinkFormat format) {
  linkFormat_ = format;
  for (const auto& [f, action] : linkFormatActions_) action->setChecked(f == format);
  UpdateCutPreview();
}

bool MainWindow::OnWindowCreated() {
  EnsureFolderPath(environment_.paths.workingFolder);
  LoadSettings();
  LoadWindowOptions();

  instance_ = std::make_unique<InstanceGuard>(environment_.instanceLockName,
                                              environment_.instanceLockFolder);
  if (!instance_->IsFirstCopy()) {
    // A second copy ends here, leaving the first copy's settings and working
    // folder alone. A picture it was started with ("Open with") goes to the
    // running window when that takes it; a copy that cannot answer (still
    // starting, hung, or without hand-over) leaves the usual notice.
    shutDown_ = true;
    const QStringList pictures = AbsoluteNames(environment_.commandLinePictures);
    using Answer = PictureHandover::Answer;
    const Answer answer = pictures.isEmpty()
                              ? Answer::kNone
                              : instance_->HandOver(pictures.front(), environment_.handoverWaitMs);
    if (answer == Answer::kTaken) return false;
    QString notice = QString::fromUtf8("请不要多开");
    if (answer == Answer::kBusyUploading || answer == Answer::kBusyDialog) {
      // The running copy is busy: say so, and when to open the picture.
      notice = QString::fromStdString(HandoverRefusedMessage(
          answer == Answer::kBusyUploading ? HandoverBusy::kUploading : HandoverBusy::kDialog,
          QFileInfo(pictures.front()).fileName().toStdString()));
    }
    if (environment_.inform) environment_.inform(QString::fromUtf8("友情提醒:"), notice);
    return false;
  }
  instance_->Listen([this](const QString& path) { return OnPictureHandedOver(path); });
  if (!settingsRefusal_.empty() && environment_.warn) {
    environment_.warn(QString::fromUtf8("提示"),
                      QString::fromStdString(settingsRefusal_ + messages::kSettingsFileNotUsed));
  }
  ApplyServiceEnvironment();
  return true;
}

void MainWindow::LoadSettings() {
  LoadedSettings loaded = ReadSettingsFile(environment_.paths.settingsFile);
  if (!loaded.refusal.ok()) settingsRefusal_ = SettingsRefusalText(loaded.refusal);
  savedSettings_ = loaded.settings;
  idField_->setText(TextToQString(savedSettings_.accessKey));
  secretField_->setText(TextToQString(savedSettings_.secretKey));
  bucketField_->setText(TextToQString(savedSettings_.bucket));
  siteField_->setText(TextToQString(savedSettings_.site));
  siteAddress_ = savedSettings_.site;
  // The client never signs with a field holding a line break: the upload
  // refuses to start instead (OnUploadClicked).
  UseAccount(client_, FieldWithLineBreak(savedSettings_) == nullptr ? savedSettings_ : Settings{});
}

void MainWindow::LoadWindowOptions() {
  QSettings options = WindowOptionsFile();
  {
    // Setting the box from the file must not write the file back.
    const QSignalBlocker quiet(overwriteBox_);
    overwriteBox_->setChecked(options.value(QString::fromUtf8(kOverwriteOption), false).toBool());
  }
  // A name the program does not know keeps the default.
  const QString links = options.value(QString::fromUtf8(kLinkFormatOption)).toString();
  SetLinkFormat(LinkFormatFromName(links.toStdString()).value_or(LinkFormat::kHtml));
  stripFormatMenu_->Load(options);
  cutOptions_->Load(options);
  nameModeMenu_->Load(options);
  ShowOptions();
  ShowCutCount();
  RefreshEnabledControls();
  RestoreWindowPlace();
}

void MainWindow::SaveWindowOptions() {
  QSettings options = WindowOptionsFile();
  options.setValue(QString::fromUtf8(kOverwriteOption), overwriteBox_->isChecked());
  options.setValue(QString::fromUtf8(kLinkFormatOption),
                   QString::fromUtf8(LinkFormatName(linkFormat_)));
  stripFormatMenu_->Save(options);
  cutOptions_->Save(options);
  nameModeMenu_->Save(options);
  options.sync();
}

void MainWindow::RestoreWindowPlace() {
  QSettings options = WindowOptionsFile();
  const QSize size = options.value(QString::fromUtf8(kSizeOption)).toSize();
  if (size.isValid()) resize(size.expandedTo(minimumSize()));
  const QVariant place = options.value(QString::fromUtf8(kPlaceOption));
  if (place.canConvert<QPoint>()) {
    // Only onto a screen that is still there: a place on a screen unplugged
    // since would leave the window out of sight.
    const QPoint at = place.toPoint();
    for (const QScreen* screen : QGuiApplication::screens()) {
      if (screen->availableGeometry().contains(at)) {
        move(at);
        break;
      }
    }
  }
  if (options.value(QString::fromUtf8(kMaximizedOption), false).toBool()) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void MainWindow::SaveWindowPlace() {
  QSettings options = WindowOptionsFile();
  const bool maximized = isMaximized();
  options.setValue(QString::fromUtf8(kMaximizedOption), maximized);
  // A maximised or minimised window keeps the size and place it had before.
  if (!maximized && !isMinimized()) {
    options.setValue(QString::fromUtf8(kSizeOption), size());
    options.setValue(QString::fromUtf8(kPlaceOption), pos());
  }
  options.sync();
}

void MainWindow::ApplyServiceEnvironment() {
  const ServiceEnvironment& service = environment_.service;
  auto warn = [this](const QString& text) {
    if (environment_.warn) environment_.warn(QString::fromUtf8("提示"), text);
  };
  // A host the client cannot hold is left out: the service's own stays.
  auto host = [&warn](const std::string& value, const char* variable, const Text& current) -> Text {
    if (value.empty()) return current;
    std::optional<Text> text = Utf8ToAnsiChecked(value);
    if (text) return *text;
    warn(QString::fromUtf8(variable) + QString::fromUtf8(messages::kVariableUnusable));
    return current;
  };
  // Hosts not set stay as they were given (none: the bucket's region decides).
  client_.SetAccount(client_.accessKey(), client_.secretKey(), client_.bucket(),
                     host(service.uploadHost, kUploadHostVariable, client_.givenUploadHost()));
  client_.SetManagementHosts(host(service.rsHost, kRsHostVariable, client_.givenResourceHost()),
                             host(service.rsfHost, kRsfHostVariable, client_.givenListingHost()));
  client_.SetRegionQueryHost(host(service.ucHost, kUcHostVariable, client_.regionQueryHost()));
  refreshHost_ = host(service.fusionHost, kFusionHostVariable, kDefaultRefreshHost);
  if (service.retryPauseScale) {  // in tests only
    ConnectionOptions connection = client_.connection();
    connection.retryPauseScale = *service.retryPauseScale;
    client_.SetConnectionOptions(connection);
  }
  Reason refusal;
  if (!service.caFile.empty() &&
      !TrustCertificateFile(client_, std::filesystem::path(service.caFile), &refusal)) {
    warn(QString::fromStdString(CertificateFileText(refusal)) +
         QString::fromUtf8(messages::kCaFileVariableIgnored));
  }
}

Settings MainWindow::TypedAccount(const char** unusable) const {
  struct Field {
    QLineEdit* edit;
    const char* caption;
    Text* into;
  };
  Settings account;
  const Field fields[] = {{idField_, "ID", &account.accessKey},
                          {secretField_, "Secret", &account.secretKey},
                          {bucketField_, "Bucket", &account.bucket},
                          {siteField_, "Site", &account.site}};
  *unusable = nullptr;
  for (const Field& f : fields) {
    std::optional<Text> text = QStringToText(f.edit->text());
    if (!text) {
      *unusable = f.caption;
      break;
    }
    *f.into = *text;
  }
  return account;
}

std::optional<Settings> MainWindow::AccountForCommand() {
  const char* unusable = nullptr;
  const Settings account = TypedAccount(&unusable);
  std::string refusal;
  if (unusable != nullptr) {
    refusal = unusable + std::string(messages::kAccountFieldUnusable) + messages::kNothingUploaded;
  } else if (const char* caption = FieldWithLineBreak(account)) {
    refusal = LineBreakInFieldMessage(caption) + messages::kAccountLineBreakAdvice;
  } else if (const std::optional<AccountField> field = FieldAKeyCannotHold(account)) {
    refusal = KeyCharactersText(*field) + "，不能使用" + messages::kNothingUploaded;
  } else if (std::string missing = MissingAccountFieldsText(MissingAccountFields(account));
             !missing.empty()) {
    refusal = missing + messages::kNothingUploaded;
  }
  if (!refusal.empty()) {
    AppendOutput(QString::fromUtf8(messages::kNoticeHeading) + QString::fromStdString(refusal));
    return std::nullopt;
  }
  return account;
}

void MainWindow::SaveSettings() {
  const char* unusable = nullptr;
  const Settings settings = TypedAccount(&unusable);
  if (!settingsRefusal_.empty()) {
    // The file refused at start-up stays; an account typed since is said to
    // be lost rather than written over it.
    if ((settings != Settings{} || unusable != nullptr) && environment_.warn) {
      environment_.warn(QString::fromUtf8("提示"),
                        QString::fromStdString(messages::kSettingsNotSaved + settingsRefusal_ +
                                               messages::kSettingsFileKept));
    }
    return;
  }
  // Fields after an unusable one are left empty, so a line break is named only
  // when it comes first, as the fields are read.
  if (const char* caption = FieldWithLineBreak(settings)) {
    // The file is one line, and a field read back with a line break could not
    // be used.
    if (environment_.warn) {
      environment_.warn(QString::fromUtf8("提示"),
                        QString::fromUtf8("设置未保存：%1 中含有换行符，原来的设置文件保持不变。")
                            .arg(QString::fromUtf8(caption)));
    }
    return;
  }
  if (unusable != nullptr) {
    if (environment_.warn) {
      environment_.warn(
          QString::fromUtf8("提示"),
          QString::fromUtf8("设置未保存：%1 中含有无法保存的字符（只能保存简体中文编码"
                            "GBK 中的字符），原来的设置文件保持不变。")
              .arg(QString::fromUtf8(unusable)));
    }
    return;
  }
  // A field no account can hold (a pasted link, say) is never saved.
  if (const std::optional<AccountField> field = FieldAKeyCannotHold(settings)) {
    if (environment_.warn) {
      environment_.warn(
          QString::fromUtf8("提示"),
          QString::fromStdString(messages::kSettingsNotSaved + KeyCharactersText(*field) +
                                 messages::kSettingsFileKept));
    }
    return;
  }
  WriteSettings(settings);
}

void MainWindow::WriteSettings(const Settings& settings) {
  if (!settingsRefusal_.empty()) return;
  Reason failure;
  if (SaveSettingsFile(environment_.paths.settingsFile, settings, &failure)) {
    savedSettings_ = settings;
  } else if (environment_.warn) {
    environment_.warn(QString::fromUtf8("提示"),
                      QString::fromStdString(SettingsWriteFailureText(failure)));
  }
}

void MainWindow::ResetTempFolder() {
  EmptyFolder(environment_.paths.workingFolder);
  AppendOutput(QString::fromUtf8(messages::kResetNotice));
}

void MainWindow::OnWindowDestroying() {
  if (shutDown_) return;
  shutDown_ = true;
  setAcceptDrops(false);
  // A picture still being read is not taken: its worker stops at its next piece.
  dropReader_->Cancel();
  if (instance_) instance_->StopListening();
  SaveWindowPlace();
  ResetTempFolder();
  SaveSettings();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // An upload in progress is stopped and its results shown before the window
  // shuts down as usual.
  StopUpload();
  WaitForUpload();
  OnWindowDestroying();
  event->accept();
}

void MainWindow::AppendOutput(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor cursor = outputBox_->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(shown);
  outputBox_->setTextCursor(cursor);
  outputBox_->ensureCursorVisible();
}

void MainWindow::ShowStatus(const QString& text) { statusMessage_->setText(text); }

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !IsUploading()) {
    event->acceptProposedAction();
    pictureBox_->SetDragHighlight(true);
  }
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
  pictureBox_->SetDragHighlight(false);
  QMainWindow::dragLeaveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
  pictureBox_->SetDragHighlight(false);
  std::vector<std::filesystem::path> files = LocalFiles(event->mimeData());
  if (files.empty() || IsUploading()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  OnFileDropped(files);
}

void MainWindow::OnFileDropped(const std::vector<std::filesystem::path>& files) {
  if (IsUploading() || files.empty()) return;
  ReadDrop(files.front(),
           [files](std::stop_token stop) { return ReadDroppedPicture(files, std::move(stop)); });
}

void MainWindow::ReadDrop(const std::filesystem::path& file, DropReader::Reading reading) {
  // A read still running is abandoned: the later drop is the one wanted.
  dropReader_->Start(file, std::move(reading));
  ShowStatus(QString::fromStdString(ReadingPictureStatus(file)));
  RefreshEnabledControls();
}

bool MainWindow::WaitForDrop(int timeoutMs) { return dropReader_->WaitUntilDone(timeoutMs); }

bool MainWindow::IsReadingDrop() const { return dropReader_->IsBusy(); }

void MainWindow::TakeDroppedPicture(DropOutcome outcome) {
  const std::string text = DropText(outcome);
  const std::string status = DropStatus(outcome);
  // The read's own status goes whatever it gave.
  ShowStatus(QString());
  RefreshEnabledControls();
  if (outcome.picture) {
    picture_ = std::move(*outcome.picture);
    pictureFile_ = outcome.file;
    queued_ = std::move(outcome.queued);
    pictureDamaged_ = outcome.damaged();
    ShowPicture();
    sliceCountField_->setText(QString::number(outcome.sliceCount));
    ShowCutCount();
    // Nothing said or typed of the picture before belongs to this one: the
    // last job's status and the sizes typed for the old picture go.
    widthField_->clear();
    heightField_->clear();
  }
  AppendOutput(QString::fromStdString(text));
  if (!status.empty()) ShowStatus(QString::fromStdString(status));
}

void MainWindow::OnOpenTriggered() {
  if (IsUploading() || !environment_.chooseFiles) return;
  std::vector<std::filesystem::path> files;
  for (const QString& file :
       environment_.chooseFiles(QString::fromUtf8(kOpenCaption), QString::fromUtf8(kOpenFilter))) {
    if (!file.isEmpty()) files.push_back(PathFromQString(file));
  }
  if (!files.empty()) OnFileDropped(files);
}

const QMimeData* MainWindow::ClipboardData() const {
  return environment_.clipboardContents ? environment_.clipboardContents()
                                        : QGuiApplication::clipboard()->mimeData();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A text field claims the paste key before the window's shortcut sees it.
  // With copied files or a copied picture it is left unclaimed, so the key
  // reaches 粘贴 as anywhere else: a file manager's copy also offers the
  // files' links as text, which must never land in an account field.
  if (event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
    const QMimeData* data = ClipboardData();
    if (data != nullptr && (!LocalFiles(data).empty() || data->hasImage())) {
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::OnPasteTriggered() {
  if (IsUploading()) return;
  const QMimeData* data = ClipboardData();
  // A copied file is taken as its drop; links to other places are no picture.
  const std::vector<std::filesystem::path> files = LocalFiles(data);
  if (!files.empty()) {
    OnFileDropped(files);
    return;
  }
  QByteArray png;
  if (data != nullptr && data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
      png.clear();
    }
  }
  if (png.isEmpty()) {
    ShowStatus(QString::fromUtf8(messages::kNothingToPaste));
    return;
  }
  const QString name = QString::fromUtf8("粘贴-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                       QStringLiteral(".png");
  // Written here, read like a drop: the bytes are in memory already, and the
  // working folder is touched on this thread alone.
  const std::filesystem::path fileName = PathFromQString(name);
  if (std::optional<DropOutcome> refused = WritePastedPicture(
          Bytes(png.begin(), png.end()), fileName, environment_.paths.workingFolder)) {
    TakeDroppedPicture(std::move(*refused));
    return;
  }
  const std::filesystem::path file = environment_.paths.workingFolder / fileName;
  ReadDrop(file, [file](std::stop_token stop) { return ReadPastedPicture(file, std::move(stop)); });
}

void MainWindow::OpenFromCommandLine(const QStringList& files) {
  std::vector<std::filesystem::path> paths;
  for (const QString& file : AbsoluteNames(files)) paths.push_back(PathFromQString(file));
  if (paths.empty()) return;
  QTimer::singleShot(0, this, [this, paths] { OnFileDropped(paths); });
}

PictureHandover::Answer MainWindow::OnPictureHandedOver(const QString& path) {
  // The window comes to the front either way, so that a refused picture shows
  // why (the upload, or the dialog waiting for an answer).
  QWidget* front = QApplication::activeModalWidget();
  if (front == nullptr && isVisible()) {
    front = this;
    if (isMinimized()) showNormal();
  }
  if (front != nullptr) {
    front->raise();
    front->activateWindow();
  }
  // Refused where a drop is: a dialog blocks the window from drops. Both
  // sides are told why.
  if (shutDown_) return PictureHandover::Answer::kRefused;
  if (IsUploading() || QApplication::activeModalWidget() != nullptr) {
    const HandoverBusy why = IsUploading() ? HandoverBusy::kUploading : HandoverBusy::kDialog;
    AppendOutput(QString::fromStdString(
        HandoverRefusedNotice(why, QFileInfo(path).fileName().toStdString())));
    return why == HandoverBusy::kUploading ? PictureHandover::Answer::kBusyUploading
                                           : PictureHandover::Answer::kBusyDialog;
  }
  QTimer::singleShot(0, this, [this, file = PathFromQString(path)] { OnFileDropped({file}); });
  return PictureHandover::Answer::kTaken;
}

void MainWindow::TakePreviewDamage() {
  // Said once per picture: a drop that saw the damage in the header said it.
  if (pictureDamaged_) return;
  pictureDamaged_ = true;
  AppendOutput(QString::fromStdString(DamagedOnDropText(picture_.sourceFile)));
  ShowStatus(QString::fromUtf8(messages::kPictureDamaged));
}

void MainWindow::ShowPicture() {
  // Other pixels: what the last job left is no longer this picture's.
  retry_.reset();
  const bool shown = !picture_.data.empty() && picture_.width > 0 && picture_.height > 0;
  pictureBox_->SetPicture(shown ? picture_.width : 0, shown ? picture_.height : 0);
  RefreshEnabledControls();
  if (shown) {
    DecodePreview();
  } else {
    previewDecoder_->Cancel();
  }
  // The data was replaced: a profile still coming is of the one before.
  profileWorker_->Cancel();
  UpdateCutPreview();
}

void MainWindow::DecodePreview() {
  const QSize size = pictureBox_->WantedImageSize();
  if (size.isEmpty()) return;
  previewDecoder_->Decode(picture_.data.shared(), size.width(), size.height());
}

void MainWindow::UpdateCutPreview() {
  if (pictureBox_ == nullptr || cutOptions_ == nullptr) return;
  if (CutProfilePending(picture_, cutOptions_->choice())) {
    if (!profileWorker_->IsBusy()) profileWorker_->Compute(picture_.data.shared());
    pictureBox_->SetPlan(PublishPlan());
    RefreshRetryButton();
    return;
  }
  pictureBox_->SetPlan(CurrentPlan(true));
  RefreshRetryButton();
}

void MainWindow::TakeCutProfile(std::shared_ptr<const CutProfile> profile) {
  // Only the latest request arrives, and every change of the data abandons it,
  // so the profile is this picture's. One computed meanwhile for the upload or
  // the view is the same and stays.
  if (!picture_.cutProfile) picture_.cutProfile = std::move(profile);
  UpdateCutPreview();
}

bool MainWindow::WaitForCutProfile(int timeoutMs) {
  return profileWorker_->WaitUntilDone(timeoutMs);
}

PublishPlan MainWindow::CurrentPlan(bool forPreview) const {
  Text site = QStringToText(siteField_->text()).value_or(Text());
  // Where the cuts fall does not depend on the site, and a new user should
  // see them before typing it: a preview stands in an address it never shows.
  if (forPreview && !SiteAddressForLinks(site)) site = "http://preview.invalid";
  return MakePublishPlan(picture_, sliceCountField_->text().toStdString(), site, linkFormat_,
                         cutOptions_->choice(), stripFormat(), nameMode());
}

bool MainWindow::WaitForPreview(int timeoutMs) { return previewDecoder_->WaitUntilDone(timeoutMs); }

void MainWindow::OnPreviewTriggered() {
  if (!pictureBox_->HasPicture()) return;
  if (previewDialog_) previewDialog_->close();
  previewDialog_ = new CutPreviewDialog(picture_.data.shared(), CurrentPlan(true), this);
  previewDialog_->show();
  // The plan may have computed the profile the box was waiting for.
  UpdateCutPreview();
}

void MainWindow::OnPageLibraryTriggered() {
  if (pageLibraryDialog_) pageLibraryDialog_->close();
  // Objects are deleted with the account fields as they stand, as an upload
  // would use them; not while an upload uses the client.
  auto readyAccount = [this]() -> std::string {
    if (IsUploading()) return RemovalAccountRefusedText(true);
    const std::optional<Settings> account = AccountForCommand();
    if (!account) return RemovalAccountRefusedText(false);
    UseAccount(client_, *account);
    return {};
  };
  pageLibraryDialog_ = new PageLibraryDialog(
      environment_.paths.libraryFile, client_, readyAccount, environment_.confirm,
      [this](const PageRecord& page) { return PublishPageAgain(page); }, this);
  pageLibraryDialog_->setAttribute(Qt::WA_DeleteOnClose);
  pageLibraryDialog_->show();
}

std::string MainWindow::PublishPageAgain(const PageRecord& page) {
  if (IsUploading()) return PublishAgainRefusedText();
  const std::optional<std::filesystem::path> file = PagePictureFile(page);
  if (!file) return PagePictureText(PagePictureState::kUnknown, {});
  std::error_code error;
  if (!std::filesystem::is_regular_file(*file, error)) {
    return PagePictureText(PagePictureState::kMissing, *file);
  }
  const KeptPageChoices choices = ChoicesOfPage(page);
  SetLinkFormat(choices.links);
  cutOptions_->SetChoice(choices.cuts);
  stripFormatMenu_->SetEncoding(choices.format ? std::optional(choices.format->encoding)
                                               : std::nullopt);
  if (choices.format) {
    stripFormatMenu_->SetQuality(choices.format->quality);
    stripFormatMenu_->SetLossless(choices.format->lossless);
  }
  nameModeMenu_->SetMode(choices.names);
  ShowOptions();
  SaveWindowOptions();
  OnFileDropped({*file});
  pendingAgain_ = PendingAgain{*file, choices.sliceCount};
  return {};
}

void MainWindow::OnResizeClicked() {
  if (IsUploading() || IsReadingDrop()) return;
  ResizeMode mode = proportionalRadio_->isChecked() ? ResizeMode::kProportional
                    : freeRadio_->isChecked()       ? ResizeMode::kFree
                                                    : ResizeMode::kNone;
  ResizeOutcome outcome =
      ResizeWorkingPicture(picture_, mode, widthField_->text().toStdString(),
                           heightField_->text().toStdString(), environment_.paths.workingFolder);
  AppendOutput(QString::fromStdString(ResizeText(outcome)));
  if (outcome.pictureMissing) {
    if (environment_.notify) {
      environment_.notify(QString::fromUtf8(messages::kPictureMissingCaption),
                          QString::fromUtf8(messages::kPictureMissing));
    }
    return;
  }
  if (!outcome.heightField.empty())
    heightField_->setText(QString::fromStdString(outcome.heightField));
  if (outcome.resized) ShowPicture();
  if (outcome.sliceCount > 0) sliceCountField_->setText(QString::number(outcome.sliceCount));
  ShowCutCount();
}

void MainWindow::RefreshEnabledControls() {
  // While an upload runs, the controls that would change what it carries out,
  // and the ways in of another picture, wait for it to end; so do the menu's
  // options, as the output the job ends with (the strips' size after a chosen
  // format) follows the options it started with.
  const bool idle = !IsUploading();
  // While a dropped picture is read, the picture before it is still shown but
  // is about to go: it is neither resized nor uploaded.
  const bool reading = IsReadingDrop();
  resizeButton_->setEnabled(idle && !reading);
  for (QWidget* control :
       std::initializer_list<QWidget*>{widthField_, heightField_, sliceCountField_,
                                       proportionalRadio_, freeRadio_, overwriteBox_}) {
    control->setEnabled(idle);
  }
  openAction_->setEnabled(idle);
  pasteAction_->setEnabled(idle);
  optionsMenu_->setEnabled(idle);
  // The upload button stays live during an upload: it stops it.
  uploadButton_->setEnabled(!idle || !reading);
  previewAction_->setEnabled(pictureBox_->HasPicture());
  RefreshRetryButton();
  copyButton_->setEnabled(!copyLinks_.empty());
  copyButton_->setToolTip(
      copyLinks_.empty() ? QString::fromUtf8("还没有上传成功的图片，没有可复制的链接") : QString());
  // With a largest strip height chosen, the slice count follows from it and
  // cannot be typed; without, it is the user's again.
  const std::int32_t maxHeight = cutOptions_->choice().maxHeight;
  sliceCountField_->setReadOnly(maxHeight > 0);
  // Read-only, it looks it: the window's own background instead of a field's.
  QPalette look = sliceCountField_->parentWidget()->palette();
  if (maxHeight > 0) look.setColor(QPalette::Base, look.color(QPalette::Window));
  sliceCountField_->setPalette(look);
  sliceCountField_->setToolTip(maxHeight > 0 ? QString::fromUtf8("按最大高度 %1 像素算出的条数，"
                                                                 "在“选项 - 最大高度”中改")
                                                   .arg(maxHeight)
                                             : QString());
}

void MainWindow::RefreshRetryButton() {
  // Until the smart cuts' profile has come the plan is not known; the retry
  // waits for it.
  if (retry_ && !CutProfilePending(picture_, cutOptions_->choice()) &&
      !RetryFits(*retry_, CurrentPlan(true))) {
    retry_.reset();
  }
  const bool ready = retry_ && !IsUploading() && !IsReadingDrop() &&
                     !CutProfilePending(picture_, cutOptions_->choice());
  retryButton_->setEnabled(ready);
  retryButton_->setToolTip(
      QString::fromStdString(RetryButtonTip(retry_ ? ItemsToSend(*retry_) : 0)));
}

void MainWindow::OnUploadClicked() {
  if (IsUploading()) {
    StopUpload();
    return;
  }
  if (IsReadingDrop()) return;
  StartUpload(false);
}

void MainWindow::OnRetryClicked() {
  if (IsUploading() || IsReadingDrop() || !retry_ || !RetryFits(*retry_, CurrentPlan())) return;
  StartUpload(true);
}

void MainWindow::StartUpload(bool retry) {
  outputBox_->clear();
  // A picture found damaged is never sent, not even its first strips; the
  // pictures dropped with it still are.
  if (pictureDamaged_ && queued_.empty()) {
    AppendOutput(QString::fromUtf8(messages::kDamagedNotUploaded));
    ShowStatus(QString::fromUtf8(messages::kPictureDamaged));
    return;
  }
  std::optional<Settings> account = AccountForCommand();
  if (!account) return;
  UseAccount(client_, *account);
  siteAddress_ = account->site;
  uploadAccount_ = std::move(*account);
  // The upload button stops the upload while it runs.
  uploadButton_->setText(QString::fromUtf8(kStopCaption));
  jobProgress_->setRange(0, 0);  // busy until the first strip's size is known
  jobProgress_->setFormat(QString());
  jobProgress_->show();

  // The job gets copies of everything it reads; the window may change
  // meanwhile only in ways that do not touch them.
  PublishController::Job job;
  job.picture = picture_;
  job.plan = retry ? *retry_ : CurrentPlan();
  job.plan.overwrite = overwriteBox_->isChecked();
  job.workingFolder = environment_.paths.workingFolder;
  job.refreshHost = refreshHost_;
  job.regionCacheFile = environment_.paths.regionCacheFile;
  job.jobs = environment_.publishJobs;
  job.pictureFile = pictureFile_;
  if (pictureDamaged_) job.pictureRefused.code = ReasonCode::kDamaged;
  job.queued = queued_;
  job.later.site = siteAddress_;
  job.later.linkFormat = linkFormat_;
  job.later.cuts = cutOptions_->choice();
  job.later.stripFormat = stripFormat();
  job.later.overwrite = job.plan.overwrite;
  job.later.names = nameMode();
  job.libraryFile = environment_.paths.libraryFile;
  job.pageChoices = {cutOptions_->choice(), linkFormat_};
  job.site = siteAddress_;
  UpdateCutPreview();  // the plan may have computed the profile the box waited for
  publisher_->Start(client_, std::move(job));
  RefreshEnabledControls();
}

void MainWindow::FinishUpload(const PublishOutcome& outcome) {
  // Fields that have just worked are kept at once, not only at close, so that
  // freshly typed keys outlive a crash.
  if (outcome.uploaded + outcome.alreadyStored > 0 && uploadAccount_ != savedSettings_) {
    WriteSettings(uploadAccount_);
  }
  retry_ = publisher_->left();
  // The job recorded its pages: an open 页面库 view lists them.
  if (pageLibraryDialog_) pageLibraryDialog_->Reload();
  // A job that stored nothing leaves the links before it, which still work.
  if (!outcome.storedLinks.empty()) {
    copyLinks_.clear();
    for (const Text& link : outcome.storedLinks) {
      if (!copyLinks_.empty()) copyLinks_ += "\n";
      copyLinks_ += link;
    }
  }
  jobProgress_->hide();
  ShowStatus(QString::fromStdString(
      PublishStatusText(outcome.end, outcome.seconds, outcome.alreadyStored)));
  if (!outcome.region.empty()) {
    statusRegion_->setText(QString::fromUtf8("区域 ") + QString::fromStdString(outcome.region));
  }
  if (outcome.cancelled) {
    // Only what was stored is worth pasting.
    if (!outcome.storedLines.empty()) {
      QString lines = QString::fromStdString(outcome.storedLines);
      lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      QGuiApplication::clipboard()->setText(lines);
    }
  } else if (outcome.copyOutput) {
    // What the job told, as the output box shows it, and nothing the window
    // said meanwhile.
    QString told = publisher_->told();
    told.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QGuiApplication::clipboard()->setText(told);
  }
  // With a format chosen, the strips' size follows the lines: after the copy,
  // so that what is pasted holds the lines alone.
  if (outcome.sizes && stripFormat()) {
    AppendOutput(QString::fromStdString(StripSizeSummary(*outcome.sizes)));
  }
  uploadButton_->setText(QString::fromUtf8(kUploadCaption));
  RefreshEnabledControls();
  // Told on the desktop when nobody is looking at the window; a stop came
  // from someone who was (取消, or closing the window).
  if (environment_.announceJob && !outcome.cancelled && (!isActiveWindow() || isMinimized())) {
    environment_.announceJob(this, FinishedJobOf(outcome));
  }
}

void MainWindow::ShowJobProgress(const PagesProgress& pages) {
  if (pages.pages > 1) {
    // Each picture an equal share of the bar; its strips in the text.
    constexpr int kSteps = 1000;
    jobProgress_->setRange(0, kSteps);
    jobProgress_->setValue(static_cast<int>(pages.fraction * kSteps));
    jobProgress_->setFormat(
        QString::fromStdString(PagesProgressPrefix(pages)).trimmed() +
        QStringLiteral(" %1/%2").arg(pages.current.stripsDone).arg(pages.current.strips));
    return;
  }
  // The start of the job and its end: the page's own progress is what the bar shows.
  if (pages.page >= pages.pages || pages.current.strips == 0) return;
  const PublishProgress& progress = pages.current;
  // Kilobytes keep the range inside an int for any picture.
  const std::int64_t all = progress.bytesAll > 0 ? progress.bytesAll : progress.bytesKnown;
  const int maximum = static_cast<int>(std::max<std::int64_t>(1, all / 1024));
  jobProgress_->setRange(0, maximum);
  // Scaled rather than divided, so that a job of a few small strips still ends
  // full.
  const std::int64_t sent = std::clamp<std::int64_t>(progress.bytesSent, 0, all);
  int value = all > 0 ? static_cast<int>(sent * maximum / all) : 0;
  // Until every strip is encoded the whole grows under the bytes sent, which
  // would move the bar back: on the same scale it holds where it was instead.
  if (maximum == jobProgress_->maximum()) value = std::max(value, jobProgress_->value());
  jobProgress_->setValue(value);
  jobProgress_->setFormat(QStringLiteral("%1/%2").arg(progress.stripsDone).arg(progress.strips));
}

void MainWindow::StopUpload() {
  if (publisher_->Stop()) ShowStatus(QString::fromUtf8(messages::kCancelling));
}

void MainWindow::WaitForUpload() { publisher_->Wait(); }

void MainWindow::OnClearClicked() {
  outputBox_->clear();
  ShowStatus(QString::fromUtf8(messages::kCleared));
}

void MainWindow::OnCopyClicked() {
  // The button is disabled without links; never an empty clipboard called a copy.
  if (copyLinks_.empty()) return;
  QGuiApplication::clipboard()->setText(TextToQString(copyLinks_));
  ShowStatus(QString::fromUtf8(messages::kCopied));
}

}  // namespace tessellon
