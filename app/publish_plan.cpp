#include "app/publish_plan.h"

#include "app/command_messages.h"
#include "app/html_lines.h"
#include "app/picture_naming.h"
#include "app/typed_number.h"

namespace tessellon {

PublishPlan MakePublishPlan(const WorkingPicture& picture, const std::string& sliceCountText,
                            const Text& site) {
  PublishPlan plan;
  plan.width = picture.width;
  plan.height = picture.height;
  const Text& name = picture.pictureName;
  const Text& extension = picture.pictureExtension;

  if (sliceCountText == "1") {
    // The file goes up as it is, even one that measured 0 x 0.
    plan.whole = true;
    plan.items.push_back({0,
                          {0, 0, plan.width, plan.height},
                          WholePictureKey(name, extension),
                          WholePictureLink(site, name, extension),
                          WholePictureLine(site, name, extension, plan.width, plan.height)});
    return plan;
  }

  const std::int32_t count = TypedInteger(sliceCountText);
  const std::vector<StripRect> strips =
      count < 2 ? std::vector<StripRect>()
                : StripLayout(plan.width, plan.height, count, plan.direction);
  if (strips.empty()) {
    plan.notice = messages::kBadSliceCount;
    return plan;
  }
  plan.items.reserve(strips.size());
  for (int i = 1; i <= count; ++i) {
    plan.items.push_back({i, strips[i - 1], StripKey(name, i, extension),
                          StripLink(site, name, i, extension),
                          StripLine(site, name, i, extension, plan.width)});
  }
  return plan;
}

}  // namespace tessellon
