// The 页面库 view: the pages the page library keeps, newest first, each as a
// row of its thumbnail (the top of its first strip), time, picture name,
// number of objects and bucket; a search field narrows the rows to the names
// that hold what is typed. For the chosen page, 复制链接 puts its lines on the
// clipboard again in the link format chosen beside it (as `tessellon-cli
// pages lines` prints them); 预览切割 shows the cuts that were stored over the
// picture, read off the GUI thread and only when it is still the picture
// published; 再次发布 hands the picture and the page's options to the main
// window, which publishes it as if dropped; and 删除 takes the page down after
// a confirmation that lists what is deleted and what stays because another
// page uses it.
//
// Taking a page down runs on the GUI thread: one batch request per thousand
// objects, with the client's own time limits, while the view waits. A library
// that cannot be opened shows why in place of the list. The decisions live in
// app/pages (page_view.h, page_list_filter.h, page_lines.h, page_removal.h)
// and the words in app/present/library_text.h.

#ifndef TESSELLON_WINDOW_PAGE_LIBRARY_DIALOG_H_
#define TESSELLON_WINDOW_PAGE_LIBRARY_DIALOG_H_

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/page_again.h"
#include "app/pages/page_view.h"
#include "storage/qiniu_client.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessellon {

class CutPreviewDialog;
class PagePictureReader;

class PageLibraryDialog : public QDialog {
  Q_OBJECT

 public:
  // Asks a yes-or-no question (caption, text); true for yes.
  using Confirm = std::function<bool(const QString&, const QString&)>;
  // Readies the client with the account the window has, before objects are
  // deleted; returns why it cannot (UTF-8), empty when it is ready.
  using ReadyAccount = std::function<std::string()>;
  // Publishes the page again from the main window; returns why it cannot
  // (UTF-8), empty when it has begun.
  using PublishAgain = std::function<std::string(const PageRecord& page)>;

  // The view of the library `file`; pages are taken down through `client`
  // once `readyAccount` readied it, after `confirm` said yes (never when it
  // is empty), and published again through `publishAgain`.
  PageLibraryDialog(std::filesystem::path file, const QiniuClient& client,
                    ReadyAccount readyAccount, Confirm confirm, PublishAgain publishAgain,
                    QWidget* parent = nullptr);
  ~PageLibraryDialog() override;

  // Opens the library again and lists its pages as they are now (the search
  // stays; the first page shown is chosen).
  void Reload();

  // Copies the chosen page's lines, previews its cuts, publishes it again, or
  // takes it down; nothing without one.
  void OnCopyClicked();
  void OnPreviewClicked();
  void OnPublishAgainClicked();
  void OnDeleteClicked();

  // The reader of the picture a preview shows, and the preview once open.
  PagePictureReader* pictureReader() const { return pictureReader_; }
  CutPreviewDialog* preview() const { return preview_.data(); }

 private:
  // Lists the pages whose names hold the search field's text.
  void ShowPages();
  void RefreshButtons();
  // The id of the chosen page; 0 when none.
  std::int64_t ChosenPage() const;
  void Report(const std::string& text);
  // The chosen page, read whole; nothing (with the reason reported) when it
  // cannot be read.
  std::optional<PageRecord> ReadChosenPage();
  // The thumbnail of page `id` as an icon, read once.
  QIcon Thumbnail(std::int64_t id);
  void ShowPreview(const PageRecord& page, const PagePicture& picture);

  std::filesystem::path file_;
  const QiniuClient& client_;
  ReadyAccount readyAccount_;
  Confirm confirm_;
  PublishAgain publishAgain_;
  PageViewLibrary view_;
  std::map<std::int64_t, QIcon> thumbnails_;
  PagePictureReader* pictureReader_ = nullptr;
  QPointer<CutPreviewDialog> preview_;

  QLabel* reason_ = nullptr;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QComboBox* linkFormat_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QPushButton* againButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QLabel* result_ = nullptr;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PAGE_LIBRARY_DIALOG_H_
