// The skin engine's converter between any two of its image formats that meet at B, G, R.
#include "base/colour/colour.h"
#include "base/image/image.h"

namespace quarnel {
namespace {

// Only the code that names the layout: the other codes that share its storage are refused.
Layout exact_layout(uint32_t code) {
  const Layout layout = layout_of_skin(code);
  return skin_code(layout) == code ? layout : Layout::kUnknown;
}

}  // namespace

int32_t PL31ImgFmtTrans(const SkinImage* source, const SkinImage* destination) {
  SkinImage from = *source;
  SkinImage to = *destination;
  // Dropped on purpose: a layout that cannot be spread is refused below as unserved.
  (void)PL31ImgChunky2Plannar(&from);
  (void)PL31ImgChunky2Plannar(&to);
  if (from.format == to.format) {
    // Dropped on purpose: like the converters, the copy between one format takes the records on
    // trust, and the dispatcher answers 0 whatever it reports.
    (void)PL31ImgCpy(&from, &to);
    return kOk;
  }
  ImageView in = view_of_skin(from);
  ImageView out = view_of_skin(to);
  in.layout = exact_layout(from.format);
  out.layout = exact_layout(to.format);
  out.width = in.width;
  out.height = in.height;
  const ChromaMean mean = usual_mean(in.layout == Layout::kBgr ? out.layout : in.layout);
  if (in.layout == Layout::kUnknown || out.layout == Layout::kUnknown) {
    return kErrUnsupportedFormat;
  }
  return convert_image(in, out, mean) ? kOk : kErrUnsupportedFormat;
}

}  // namespace quarnel
