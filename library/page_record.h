// The pages a page library keeps, as plain values: one page for every publish,
// with the picture it came from, where it went, the options it was made with,
// and every object the service stored for it with the line that was printed.
//
// Every text is UTF-8; the library stores it as given and never reads it.
// A plain value: copy it, keep it, hand it to another thread.

#ifndef TESSELLON_LIBRARY_PAGE_RECORD_H_
#define TESSELLON_LIBRARY_PAGE_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tessellon {

// One object the service stored for a page.
struct PageObject {
  std::string key;         // the object's key in the bucket
  std::string etag;        // the service's content hash of its bytes; empty when unknown
  std::int64_t bytes = 0;  // its size
  std::string mimeType;    // the type it was declared with, e.g. "image/png"
  int strip = 0;           // the strip's number, from 1; 0 for the whole picture
  std::int32_t x = 0;      // the part of the picture it holds: first column and row,
  std::int32_t y = 0;      // and its width and height
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string link;  // its address on the site
  std::string line;  // the line printed for it, "\r\n" included
  bool operator==(const PageObject&) const = default;
};

// The options a page was published with, as the command line names them.
struct PageOptions {
  int sliceCount = 0;          // the objects the plan had (1: the whole picture)
  std::string cuts;            // "equal" or "smart"
  std::int32_t maxHeight = 0;  // the largest strip height asked for; 0: none
  std::string stripFormat;     // "png", "jpeg", "webp"; empty: none chosen
  int quality = 0;             // of a JPEG or lossy WebP format; 0 otherwise
  bool lossless = false;       // a WebP format without loss
  std::string linkFormat;      // "html", "markdown" or "url"
  std::string names;           // how keys were named, e.g. "original"
  bool overwrite = false;      // other content under a key was replaced
  bool operator==(const PageOptions&) const = default;
};

struct PageRecord {
  std::int64_t id = 0;            // given by the library when the page is added
  std::int64_t published = 0;     // when, in Unix seconds
  std::string pictureName;        // the picture's file name, without its folder
  std::int32_t pictureWidth = 0;  // the size of the picture published
  std::int32_t pictureHeight = 0;
  std::string pictureSha1;  // 40 lowercase hex digits of its bytes' SHA-1
  // Where the picture was published from (an absolute path); empty for a page
  // kept before the library recorded it. The file may have moved or changed
  // since: pictureSha1 tells whether it is still the picture published.
  std::string picturePath;
  // A small PNG of the top of the first object, for lists of pages; empty
  // when there is none.
  std::vector<std::uint8_t> thumbnail;
  std::string bucket;
  std::string site;      // the address links start with
  bool whole = false;    // one object: the picture as it is, not cut
  bool columns = false;  // strips are columns, not rows
  PageOptions options;
  std::vector<PageObject> objects;  // in the order of the page's lines
  bool operator==(const PageRecord&) const = default;
};

// A page as `pages` lists it.
struct PageSummary {
  std::int64_t id = 0;
  std::int64_t published = 0;
  std::string pictureName;
  int objectCount = 0;
  std::string bucket;
  bool operator==(const PageSummary&) const = default;
};

}  // namespace tessellon

#endif  // TESSELLON_LIBRARY_PAGE_RECORD_H_
