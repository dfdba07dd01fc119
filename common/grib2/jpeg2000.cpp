// JPEG 2000 packing (template 5.40): the coded values are the samples of a
// one-component image, decoded here with OpenJPEG straight from memory.
// OpenJPEG's own notices are swallowed; any error, a truncated stream or an
// image that is not one component of exactly the expected size is a failure.

#include <opj_config.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "grib2/packing.hpp"
#include "platform/workers.hpp"

namespace ingest {
namespace {

struct MemoryStream {
  Bytes data;
  std::size_t pos = 0;
};

OPJ_SIZE_T read_stream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (s->pos >= s->data.size()) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(count, s->data.size() - s->pos);
  std::memcpy(buffer, s->data.data() + s->pos, n);
  s->pos += n;
  return n;
}

OPJ_OFF_T skip_stream(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (count < 0) {
    const auto back = static_cast<std::size_t>(-count);
    if (back > s->pos) return -1;
    s->pos -= back;
    return count;
  }
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), s->data.size() - s->pos);
  s->pos += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL seek_stream(OPJ_OFF_T to, void* user) {
  auto* s = static_cast<MemoryStream*>(user);
  if (to < 0 || static_cast<std::uint64_t>(to) > s->data.size()) return OPJ_FALSE;
  s->pos = static_cast<std::size_t>(to);
  return OPJ_TRUE;
}

void quiet(const char*, void*) {}
void note_error(const char*, void* user) { *static_cast<bool*>(user) = true; }

struct CodecFree {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamFree {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageFree {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// A bare code stream starts with the SOC and SIZ markers; anything else is
// taken for a JP2 file.
OPJ_CODEC_FORMAT format_of(Bytes data) {
  static constexpr std::uint8_t kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
  return data.size() >= 4 && std::equal(kCodestream, kCodestream + 4, data.begin()) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2;
}

}  // namespace

bool JPCUNPACK(Bytes packed, std::span<const G2Int> t, std::span<float> fld) {
  if (t.size() < 4) return false;
  const Scaling s = scaling_of(t);
  if (t[3] == 0) {  // constant field
    std::fill(fld.begin(), fld.end(), s.ref);
    return true;
  }
  if (packed.empty()) return false;

  MemoryStream source{packed, 0};
  std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(format_of(packed)));
  if (!stream || !codec) return false;
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  opj_stream_set_user_data_length(stream.get(), packed.size());
  opj_stream_set_read_function(stream.get(), read_stream);
  opj_stream_set_skip_function(stream.get(), skip_stream);
  opj_stream_set_seek_function(stream.get(), seek_stream);

  bool failed = false;
  opj_set_info_handler(codec.get(), quiet, nullptr);
  opj_set_warning_handler(codec.get(), quiet, nullptr);
  opj_set_error_handler(codec.get(), note_error, &failed);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return false;
  // A stream cut short is an error, not an image with missing parts.
  opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
#if OPJ_VERSION_MAJOR > 2 || (OPJ_VERSION_MAJOR == 2 && OPJ_VERSION_MINOR >= 3)
  // Code blocks are decoded on several threads, each the same as alone: as
  // many as there are workers when the image is decoded in its turn, two
  // when it is decoded ahead (the look-ahead holds about half as many image
  // decodes as there are workers, each holding its image besides the field).
  // Without threads in the library the decoding stays on this one.
  if (opj_has_thread_support() && worker_count() > 1)
    (void)opj_codec_set_threads(codec.get(), sharing_workers() > 1 ? static_cast<int>(worker_count()) : 2);
#endif

  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    if (raw != nullptr) opj_image_destroy(raw);
    return false;
  }
  std::unique_ptr<opj_image_t, ImageFree> image(raw);
  // The image must be one component holding exactly the expected values;
  // checked before decoding so that a stray size never allocates.
  if (image->numcomps != 1 || image->x1 <= image->x0 || image->y1 <= image->y0) return false;
  const std::uint64_t width = image->x1 - image->x0;
  const std::uint64_t height = image->y1 - image->y0;
  if (width * height != fld.size() || image->comps[0].prec > 31 || image->comps[0].prec == 0) return false;

  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()) || failed) {
    return false;
  }
  const opj_image_comp_t& c = image->comps[0];
  if (c.data == nullptr || static_cast<std::uint64_t>(c.w) * c.h != fld.size()) return false;
  for (std::size_t i = 0; i < fld.size(); ++i) fld[i] = s.value(c.data[i]);
  return true;
}

}  // namespace ingest
