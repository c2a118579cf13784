/*
 * Decodes image files into Photo pixels and encodes them again, through libjpeg and libpng. Both
 * libraries are asked for BGRA bytes, which on a little-endian machine are the 0xAARRGGBB words of
 * a Photo, so rows go straight in and out with no conversion. A PNG failure throws, while
 * libjpeg's standard error handler exits the process. The JPEG round trip stays in memory and
 * touches no file.
 */
#include "common/photo_file.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace quarnel {
namespace {

// A damaged file ends the program with the decoder's own message.
Photo read_jpeg(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  // The handler goes in before the create call, which clears the rest of the struct but keeps this
  // pointer and may already report through it.
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, bytes.data(), bytes.size());
  jpeg_read_header(&decoder, TRUE);
  // Must follow jpeg_read_header, which sets a default output space, and precede the start, which
  // fixes it. Alpha comes out as 255.
  decoder.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&decoder);
  Photo photo(static_cast<int>(decoder.output_width), static_cast<int>(decoder.output_height));
  for (int y = 0; y < photo.height; ++y) {
    auto* row = reinterpret_cast<JSAMPROW>(&photo.at(0, y));
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  return photo;
}

Photo read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str())) {
    image.format = PNG_FORMAT_BGRA;
    Photo photo(static_cast<int>(image.width), static_cast<int>(image.height));
    // Stride 0 means tightly packed rows, top one first, as Photo holds them. When either libpng
    // call fails, it releases its own state and leaves the reason in image.message, so both share
    // the throw below.
    if (png_image_finish_read(&image, nullptr, photo.argb.data(), 0, nullptr)) return photo;
  }
  throw std::runtime_error("cannot read " + path + ": " + image.message);
}

}  // namespace

Photo read_photo(const std::string& path) {
  if (path.ends_with(".png")) return read_png(path);
  return path.ends_with(".ppm") ? read_ppm(path) : read_jpeg(path);
}

Photo jpeg_round_trip(const Photo& photo, int quality) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;  // NOLINT(google-runtime-int): the encoder's own type.
  // Given a null pointer and size 0, the encoder allocates and grows the buffer itself; address
  // and length are final only after jpeg_finish_compress.
  jpeg_mem_dest(&encoder, &bytes, &size);
  encoder.image_width = static_cast<JDIMENSION>(photo.width);
  encoder.image_height = static_cast<JDIMENSION>(photo.height);
  encoder.input_components = 4;
  encoder.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&encoder);
  // Comes after jpeg_set_defaults, which would put the default quality back.
  jpeg_set_quality(&encoder, quality, TRUE);
  jpeg_start_compress(&encoder, TRUE);
  for (int y = 0; y < photo.height; ++y) {
    auto* row = reinterpret_cast<JSAMPROW>(
        const_cast<uint32_t*>(photo.argb.data() + static_cast<size_t>(y) * photo.width));
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);

  jpeg_decompress_struct decoder;
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, bytes, size);
  jpeg_read_header(&decoder, TRUE);
  decoder.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&decoder);
  Photo out(photo.width, photo.height);
  for (int y = 0; y < out.height; ++y) {
    auto* row = reinterpret_cast<JSAMPROW>(&out.at(0, y));
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  // The decoder reads this buffer in place, so it is freed only once decoding is over.
  std::free(bytes);
  return out;
}

void write_png(const std::string& path, const Photo& photo) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = photo.width;
  image.height = photo.height;
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, photo.argb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write " + path + ": " + image.message);
  }
}

}  // namespace quarnel
