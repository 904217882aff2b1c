// The 页面库 view: the pages the page library keeps, newest first, each as a
// row of its time, picture name, number of objects and bucket; a search field
// narrows the rows to the names that hold what is typed. For the chosen page,
// 复制链接 puts its lines on the clipboard again in the link format chosen
// beside it (as `tessellon-cli pages lines` prints them), and 删除 takes it
// down after a confirmation that lists what is deleted and what stays because
// another page uses it.
//
// The view does not show thumbnails: the library keeps the picture's name,
// not where it was, so a first strip could only come from the bucket.
//
// Taking a page down runs on the GUI thread: one batch request per thousand
// objects, with the client's own time limits, while the view waits. A library
// that cannot be opened shows why in place of the list. The decisions live in
// app/pages (page_view.h, page_list_filter.h, page_lines.h, page_removal.h)
// and the words in app/present/library_text.h.

#ifndef TESSELLON_WINDOW_PAGE_LIBRARY_DIALOG_H_
#define TESSELLON_WINDOW_PAGE_LIBRARY_DIALOG_H_

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/pages/page_view.h"
#include "storage/qiniu_client.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessellon {

class PageLibraryDialog : public QDialog {
  Q_OBJECT

 public:
  // Asks a yes-or-no question (caption, text); true for yes.
  using Confirm = std::function<bool(const QString&, const QString&)>;
  // Readies the client with the account the window has, before objects are
  // deleted; returns why it cannot (UTF-8), empty when it is ready.
  using ReadyAccount = std::function<std::string()>;

  // The view of the library `file`; pages are taken down through `client`
  // once `readyAccount` readied it, after `confirm` said yes (never when it
  // is empty).
  PageLibraryDialog(std::filesystem::path file, const QiniuClient& client,
                    ReadyAccount readyAccount, Confirm confirm, QWidget* parent = nullptr);
  ~PageLibraryDialog() override;

  // Opens the library again and lists its pages as they are now (the search
  // stays; the first page shown is chosen).
  void Reload();

  // Copies the chosen page's lines, or takes it down; nothing without one.
  void OnCopyClicked();
  void OnDeleteClicked();

 private:
  // Lists the pages whose names hold the search field's text.
  void ShowPages();
  void RefreshButtons();
  // The id of the chosen page; 0 when none.
  std::int64_t ChosenPage() const;
  void Report(const std::string& text);

  std::filesystem::path file_;
  const QiniuClient& client_;
  ReadyAccount readyAccount_;
  Confirm confirm_;
  PageViewLibrary view_;

  QLabel* reason_ = nullptr;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QComboBox* linkFormat_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QLabel* result_ = nullptr;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PAGE_LIBRARY_DIALOG_H_
