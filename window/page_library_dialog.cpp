#include "window/page_library_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/pages/page_lines.h"
#include "app/pages/page_list_filter.h"
#include "app/pages/page_removal.h"
#include "app/present/library_text.h"
#include "codec/encoding.h"

namespace tessellon {
namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

PageLibraryDialog::PageLibraryDialog(std::filesystem::path file, const QiniuClient& client,
                                     ReadyAccount readyAccount, Confirm confirm, QWidget* parent)
    : QDialog(parent),
      file_(std::move(file)),
      client_(client),
      readyAccount_(std::move(readyAccount)),
      confirm_(std::move(confirm)) {
  setObjectName("pageLibraryDialog");
  setWindowTitle(QString::fromUtf8("页面库"));
  resize(560, 420);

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
  layout->addWidget(reason_);
  layout->addWidget(search_);
  layout->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  linkFormat_ = new QComboBox(this);
  linkFormat_->setObjectName(QString::fromUtf8("页面库_链接格式"));
  linkFormat_->addItem(QString::fromUtf8("HTML"), static_cast<int>(LinkFormat::kHtml));
  linkFormat_->addItem(QString::fromUtf8("Markdown"), static_cast<int>(LinkFormat::kMarkdown));
  linkFormat_->addItem(QString::fromUtf8("网址"), static_cast<int>(LinkFormat::kUrl));
  copyButton_ = new QPushButton(QString::fromUtf8("复制链接"), this);
  copyButton_->setObjectName(QString::fromUtf8("页面库_复制链接"));
  deleteButton_ = new QPushButton(QString::fromUtf8("删除"), this);
  deleteButton_->setObjectName(QString::fromUtf8("页面库_删除"));
  buttons->addWidget(linkFormat_);
  buttons->addWidget(copyButton_);
  buttons->addStretch(1);
  buttons->addWidget(deleteButton_);
  layout->addLayout(buttons);
  result_ = new QLabel(this);
  result_->setObjectName(QString::fromUtf8("页面库_结果"));
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(result_);

  connect(search_, &QLineEdit::textChanged, this, [this] { ShowPages(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { RefreshButtons(); });
  connect(copyButton_, &QPushButton::clicked, this, &PageLibraryDialog::OnCopyClicked);
  connect(deleteButton_, &QPushButton::clicked, this, &PageLibraryDialog::OnDeleteClicked);

  Reload();
}

void PageLibraryDialog::Reload() {
  view_ = OpenPagesForView(file_);
  search_->setVisible(view_.status.ok());
  list_->setVisible(view_.status.ok());
  if (!view_.status.ok()) reason_->setText(Q(LibraryStatusText(view_.status, file_)));
  ShowPages();
}

PageLibraryDialog::~PageLibraryDialog() = default;

void PageLibraryDialog::ShowPages() {
  list_->clear();
  const std::string filter = search_->text().toStdString();
  const std::vector<PageSummary> shown = PagesMatching(view_.pages, filter);
  for (const PageSummary& page : shown) {
    auto* item = new QListWidgetItem(Q(PageRowText(page)), list_);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(page.id));
  }
  if (view_.status.ok()) {
    reason_->setVisible(shown.empty());
    if (shown.empty()) reason_->setText(Q(NoPagesText(!view_.pages.empty())));
  }
  if (!shown.empty()) list_->setCurrentRow(0);
  RefreshButtons();
}

void PageLibraryDialog::RefreshButtons() {
  const bool chosen = ChosenPage() != 0;
  copyButton_->setEnabled(chosen);
  deleteButton_->setEnabled(chosen);
  linkFormat_->setEnabled(chosen);
}

std::int64_t PageLibraryDialog::ChosenPage() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void PageLibraryDialog::Report(const std::string& text) { result_->setText(Q(text)); }

void PageLibraryDialog::OnCopyClicked() {
  const std::int64_t id = ChosenPage();
  if (id == 0 || !view_.library) return;
  PageRecord page;
  const LibraryStatus status = view_.library->ReadPage(id, &page);
  if (!status.ok()) {
    Report(LibraryStatusText(status, file_));
    return;
  }
  const auto format = static_cast<LinkFormat>(linkFormat_->currentData().toInt());
  // Line ends as the main window puts lines on the clipboard.
  QString lines = Q(PageLines(page, format));
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QGuiApplication::clipboard()->setText(lines);
  Report("已复制 " + std::to_string(page.objects.size()) + " 行链接");
}

void PageLibraryDialog::OnDeleteClicked() {
  const std::int64_t id = ChosenPage();
  if (id == 0 || !view_.library) return;
  PageRecord page;
  LibraryStatus status = view_.library->ReadPage(id, &page);
  PageRemovalPlan plan;
  if (status.ok()) status = PlanPageRemoval(*view_.library, id, &plan);
  if (!status.ok()) {
    Report(LibraryStatusText(status, file_));
    return;
  }
  if (!plan.toDelete.empty() && readyAccount_) {
    if (const std::string refusal = readyAccount_(); !refusal.empty()) {
      Report(refusal);
      return;
    }
  }
  const std::string accountBucket = AnsiToUtf8(client_.bucket());
  if (!AccountCanRemove(plan, page.bucket, accountBucket)) {
    Report(RemovalOtherBucketText(id, page.bucket, accountBucket));
    return;
  }
  if (!confirm_ ||
      !confirm_(QString::fromUtf8("删除页面"), Q(RemovalQuestionText(plan, page.pictureName)))) {
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const PageRemovalOutcome outcome = RemovePage(*view_.library, client_, id, plan);
  QApplication::restoreOverrideCursor();
  Report(RemovalOutcomeText(outcome, id, file_));
  std::vector<PageSummary> pages;
  if (view_.library->ListPages(&pages).ok()) view_.pages = std::move(pages);
  ShowPages();
}

}  // namespace tessellon
