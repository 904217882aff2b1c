// PagePictureReader: reads a kept page's picture off the GUI thread for the
// 页面库 view's cut preview, and checks it is the picture published
// (ReadPagePicture in app/pages/page_again.h), so a picture of a gigabyte
// never freezes the view.
//
// Each Start abandons the read before it; only the latest read's picture
// arrives, through Read's signal on the GUI thread. Created, used and
// destroyed on the GUI thread; its destructor stops and joins every worker.

#ifndef TESSELLON_WINDOW_PAGE_PICTURE_READER_H_
#define TESSELLON_WINDOW_PAGE_PICTURE_READER_H_

#include <QObject>
#include <cstdint>
#include <memory>

#include "app/pages/page_again.h"
#include "library/page_record.h"
#include "window/latest_request_threads.h"

namespace tessellon {

class PagePictureReader : public QObject {
  Q_OBJECT

 public:
  explicit PagePictureReader(QObject* parent = nullptr);
  ~PagePictureReader() override;
  PagePictureReader(const PagePictureReader&) = delete;
  PagePictureReader& operator=(const PagePictureReader&) = delete;

  // Starts reading the picture of `page` as the latest request; Read follows
  // with it and the page.
  void Start(PageRecord page);
  // True from a Start until its picture has been delivered or it was abandoned.
  bool IsBusy() const { return threads_.IsBusy(); }
  // Runs the GUI thread's events until the latest read is delivered, or
  // `timeoutMs` has passed; false on the time-out.
  bool WaitUntilDone(int timeoutMs = 60000);

 signals:
  void Read(std::shared_ptr<const PageRecord> page, std::shared_ptr<const PagePicture> picture);

 private:
  void Deliver(std::uint64_t request, std::shared_ptr<const PageRecord> page,
               std::shared_ptr<const PagePicture> picture);

  LatestRequestThreads threads_;
};

}  // namespace tessellon

#endif  // TESSELLON_WINDOW_PAGE_PICTURE_READER_H_
