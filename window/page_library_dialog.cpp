/*
 * Builds the view's widgets, then keeps `view_` (the opened library and its page summaries) as the
 * source of the list. Reload reopens the library. ShowPages filters the summaries into rows that
 * carry each page id, and every button handler reads the chosen id back and rereads the full
 * record. A preview is read asynchronously by PagePictureReader, whose Read signal leads to
 * ShowPreview. Deletion blocks the GUI thread, then lists the pages again. All results and
 * refusals go to the one `result_` label through Report.
 */
#include "window/page_library_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/pages/page_again.h"
#include "app/pages/page_lines.h"
#include "app/pages/page_list_filter.h"
#include "app/pages/page_removal.h"
#include "app/pages/page_thumbnail.h"
#include "app/present/library_text.h"
#include "app/present/workspace_text.h"
#include "codec/encoding.h"
#include "window/cut_preview_dialog.h"
#include "window/page_picture_reader.h"

namespace tessellon {
namespace {

// Turns the UTF-8 text that the app layer returns into a QString.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

PageLibraryDialog::PageLibraryDialog(std::filesystem::path file, const QiniuClient& client,
                                     ReadyAccount readyAccount, Confirm confirm,
                                     PublishAgain publishAgain, QWidget* parent)
    : QDialog(parent),
      file_(std::move(file)),
      client_(client),
      readyAccount_(std::move(readyAccount)),
      confirm_(std::move(confirm)),
      publishAgain_(std::move(publishAgain)) {
  setObjectName("pageLibraryDialog");
  setWindowTitle(QString::fromUtf8("页面库"));
  resize(640, 480);

  auto* layout = new QVBoxLayout(this);
  reason_ = new QLabel(this);
  reason_->setObjectName(QString::fromUtf8("页面库_原因"));
  reason_->setWordWrap(true);
  search_ = new QLineEdit(this);
  search_->setObjectName(QString::fromUtf8("页面库_搜索"));
  search_->setPlaceholderText(QString::fromUtf8("按图片名搜索"));
  search_->setClearButtonEnabled(true);
  list_ = new QListWidget(this);
  list_->setObjectName(QString::fromUtf8("页面库_列表"));
  list_->setIconSize(QSize(kThumbnailWidth, kThumbnailWidth));
  layout->addWidget(reason_);
  layout->addWidget(search_);
  layout->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  linkFormat_ = new QComboBox(this);
  linkFormat_->setObjectName(QString::fromUtf8("页面库_链接格式"));
  // Each item's data holds its LinkFormat as an int, which OnCopyClicked casts back.
  linkFormat_->addItem(QString::fromUtf8("HTML"), static_cast<int>(LinkFormat::kHtml));
  linkFormat_->addItem(QString::fromUtf8("Markdown"), static_cast<int>(LinkFormat::kMarkdown));
  linkFormat_->addItem(QString::fromUtf8("网址"), static_cast<int>(LinkFormat::kUrl));
  copyButton_ = new QPushButton(QString::fromUtf8("复制链接"), this);
  copyButton_->setObjectName(QString::fromUtf8("页面库_复制链接"));
  previewButton_ = new QPushButton(QString::fromUtf8("预览切割"), this);
  previewButton_->setObjectName(QString::fromUtf8("页面库_预览"));
  againButton_ = new QPushButton(QString::fromUtf8("再次发布"), this);
  againButton_->setObjectName(QString::fromUtf8("页面库_再次发布"));
  deleteButton_ = new QPushButton(QString::fromUtf8("删除"), this);
  deleteButton_->setObjectName(QString::fromUtf8("页面库_删除"));
  buttons->addWidget(linkFormat_);
  buttons->addWidget(copyButton_);
  buttons->addWidget(previewButton_);
  buttons->addWidget(againButton_);
  buttons->addStretch(1);
  buttons->addWidget(deleteButton_);
  layout->addLayout(buttons);
  result_ = new QLabel(this);
  result_->setObjectName(QString::fromUtf8("页面库_结果"));
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(result_);

  // Each change of the search text rebuilds the list, so the chosen row goes back to the first one
  // shown.
  connect(search_, &QLineEdit::textChanged, this, [this] { ShowPages(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { RefreshButtons(); });
  connect(copyButton_, &QPushButton::clicked, this, &PageLibraryDialog::OnCopyClicked);
  connect(previewButton_, &QPushButton::clicked, this, &PageLibraryDialog::OnPreviewClicked);
  connect(againButton_, &QPushButton::clicked, this, &PageLibraryDialog::OnPublishAgainClicked);
  connect(deleteButton_, &QPushButton::clicked, this, &PageLibraryDialog::OnDeleteClicked);
  pictureReader_ = new PagePictureReader(this);
  // The reader emits on the GUI thread, so ShowPreview runs there with the shared record and
  // picture.
  connect(pictureReader_, &PagePictureReader::Read, this,
          [this](std::shared_ptr<const PageRecord> page,
                 std::shared_ptr<const PagePicture> picture) { ShowPreview(*page, *picture); });

  // This runs last, because Reload and ShowPages use the search field, list and labels created
  // above.
  Reload();
}

void PageLibraryDialog::Reload() {
  view_ = OpenPagesForView(file_);
  // Icons cached from the earlier opening are dropped, so they are read again from the reopened
  // library.
  thumbnails_.clear();
  search_->setVisible(view_.status.ok());
  list_->setVisible(view_.status.ok());
  // When the library fails to open, the search field and list are hidden and `reason_` says why.
  // ShowPages still runs to clear the rows and disable the buttons.
  if (!view_.status.ok()) reason_->setText(Q(LibraryStatusText(view_.status, file_)));
  ShowPages();
}

PageLibraryDialog::~PageLibraryDialog() = default;

void PageLibraryDialog::ShowPages() {
  list_->clear();
  const std::string filter = search_->text().toStdString();
  const std::vector<PageSummary> shown = PagesMatching(view_.pages, filter);
  for (const PageSummary& page : shown) {
    auto* item = new QListWidgetItem(Thumbnail(page.id), Q(PageRowText(page)), list_);
    // ChosenPage reads the id back from this role.
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(page.id));
  }
  if (view_.status.ok()) {
    reason_->setVisible(shown.empty());
    // NoPagesText is told whether the library has any pages, so an empty library reads differently
    // from a search that matches none.
    if (shown.empty()) reason_->setText(Q(NoPagesText(!view_.pages.empty())));
  }
  // With nothing shown, the list has no current item, so ChosenPage gives 0 and RefreshButtons
  // disables every button.
  if (!shown.empty()) list_->setCurrentRow(0);
  RefreshButtons();
}

void PageLibraryDialog::RefreshButtons() {
  const bool chosen = ChosenPage() != 0;
  copyButton_->setEnabled(chosen);
  previewButton_->setEnabled(chosen);
  // 再次发布 also needs a `publishAgain_` callback.
  againButton_->setEnabled(chosen && publishAgain_ != nullptr);
  deleteButton_->setEnabled(chosen);
  linkFormat_->setEnabled(chosen);
}

std::int64_t PageLibraryDialog::ChosenPage() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void PageLibraryDialog::Report(const std::string& text) { result_->setText(Q(text)); }

QIcon PageLibraryDialog::Thumbnail(std::int64_t id) {
  auto found = thumbnails_.find(id);
  // Every id is cached, even one whose icon came out empty, so a thumbnail that cannot be read is
  // not tried again until Reload.
  if (found != thumbnails_.end()) return found->second;
  QIcon icon;
  std::vector<std::uint8_t> png;
  QPixmap pixmap;
  // If there is no library, the read fails, the bytes are empty, or they are not a PNG, the icon
  // stays empty.
  if (view_.library && view_.library->ReadThumbnail(id, &png).ok() && !png.empty() &&
      pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG")) {
    icon = QIcon(pixmap);
  }
  thumbnails_.emplace(id, icon);
  return icon;
}

std::optional<PageRecord> PageLibraryDialog::ReadChosenPage() {
  const std::int64_t id = ChosenPage();
  // With no chosen row or no open library, this returns nothing and reports nothing.
  if (id == 0 || !view_.library) return std::nullopt;
  PageRecord page;
  const LibraryStatus status = view_.library->ReadPage(id, &page);
  if (!status.ok()) {
    Report(LibraryStatusText(status, file_));
    return std::nullopt;
  }
  return page;
}

void PageLibraryDialog::OnCopyClicked() {
  std::optional<PageRecord> chosen = ReadChosenPage();
  if (!chosen) return;
  const PageRecord& page = *chosen;
  const auto format = static_cast<LinkFormat>(linkFormat_->currentData().toInt());
  // Line ends as the main window puts lines on the clipboard.
  QString lines = Q(PageLines(page, format));
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QGuiApplication::clipboard()->setText(lines);
  // Reports the number of the page's objects as the count of lines copied.
  Report("已复制 " + std::to_string(page.objects.size()) + " 行链接");
}

void PageLibraryDialog::OnPreviewClicked() {
  std::optional<PageRecord> page = ReadChosenPage();
  if (!page) return;
  // For a page without a picture file, the unknown-state text is reported and no read starts.
  const std::optional<std::filesystem::path> file = PagePictureFile(*page);
  if (!file) {
    Report(PagePictureText(PagePictureState::kUnknown, {}));
    return;
  }
  // This status stays shown until ShowPreview replaces it.
  Report(ReadingPictureStatus(*file));
  // A later Start abandons this read, so only the picture of the last click arrives.
  pictureReader_->Start(std::move(*page));
}

void PageLibraryDialog::ShowPreview(const PageRecord& page, const PagePicture& picture) {
  // Only a picture in the kSame state is previewed; for any other state, its text and file are
  // reported.
  if (picture.state != PagePictureState::kSame) {
    Report(PagePictureText(picture.state, picture.file));
    return;
  }
  // Clears the reading status.
  Report({});
  // Only one preview is open at a time. The QPointer turns null once an earlier preview has been
  // deleted on close, so a closed one is never touched.
  if (preview_) preview_->close();
  preview_ = new CutPreviewDialog(picture.bytes, PlanOfPage(page), this);
  preview_->setAttribute(Qt::WA_DeleteOnClose);
  preview_->show();
}

void PageLibraryDialog::OnPublishAgainClicked() {
  std::optional<PageRecord> page = ReadChosenPage();
  if (!page || !publishAgain_) return;
  // An empty refusal means the main window has begun publishing.
  const std::string refusal = publishAgain_(*page);
  if (!refusal.empty()) {
    Report(refusal);
    return;
  }
  // For a page with no picture file, the success text is skipped.
  if (const std::optional<std::filesystem::path> file = PagePictureFile(*page)) {
    Report(PublishAgainText(*file));
  }
}

void PageLibraryDialog::OnDeleteClicked() {
  const std::int64_t id = ChosenPage();
  if (id == 0 || !view_.library) return;
  PageRecord page;
  LibraryStatus status = view_.library->ReadPage(id, &page);
  PageRemovalPlan plan;
  // The removal plan is made only when the page was read, and either failure is reported before
  // anything is deleted.
  if (status.ok()) status = PlanPageRemoval(*view_.library, id, &plan);
  if (!status.ok()) {
    Report(LibraryStatusText(status, file_));
    return;
  }
  // The account is readied only when the plan deletes objects; a plan that deletes none needs no
  // client.
  if (!plan.toDelete.empty() && readyAccount_) {
    if (const std::string refusal = readyAccount_(); !refusal.empty()) {
      Report(refusal);
      return;
    }
  }
  // The client's bucket name is converted from the ANSI code page to UTF-8 before it is compared
  // and shown.
  const std::string accountBucket = AnsiToUtf8(client_.bucket());
  if (!AccountCanRemove(plan, page.bucket, accountBucket)) {
    Report(RemovalOtherBucketText(id, page.bucket, accountBucket));
    return;
  }
  // Without a confirm callback, or when it answers no, nothing is deleted.
  if (!confirm_ ||
      !confirm_(QString::fromUtf8("删除页面"), Q(RemovalQuestionText(plan, page.pictureName)))) {
    return;
  }
  // RemovePage blocks the GUI thread, so the wait cursor is shown until it returns.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const PageRemovalOutcome outcome = RemovePage(*view_.library, client_, id, plan);
  QApplication::restoreOverrideCursor();
  Report(RemovalOutcomeText(outcome, id, file_));
  std::vector<PageSummary> pages;
  // Pages are listed again from the library that is already open, keeping the thumbnail cache. If
  // listing fails, the old summaries stay; ShowPages then rebuilds the rows and chooses the first.
  if (view_.library->ListPages(&pages).ok()) view_.pages = std::move(pages);
  ShowPages();
}

}  // namespace tessellon
