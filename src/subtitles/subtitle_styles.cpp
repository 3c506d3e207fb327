/*
 * Gathers what drawing a text subtitle stream needs: an ASS header and the fonts attached to the
 * file. The header is the decoder's own for ASS and SSA, otherwise the built-in one; the fonts
 * come from a walk over the file's streams. Everything is copied into one shared object, so the
 * result stays usable after the file and the decoder are closed.
 */
#include "subtitles/subtitle_styles.h"

#include <string.h>

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

// Sizes are in a 288-line script, so the text scales with the picture:
// 18/288 is about 6 % of the picture height.
const char kDefaultHeader[] =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "PlayResX: 384\n"
    "PlayResY: 288\n"
    "ScaledBorderAndShadow: yes\n"
    "WrapStyle: 0\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,18,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,"
    "100,100,0,0,1,1.5,0.5,2,16,16,14,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

bool bringsOwnStyles(AVCodecID id) { return id == AV_CODEC_ID_ASS || id == AV_CODEC_ID_SSA; }

// Ignores case, so "ARIAL.TTF" ends with ".ttf".
bool endsWith(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  if (s.size() < n) return false;
  return strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

std::string tag(const AVStream* stream, const char* key) {
  const AVDictionaryEntry* e = av_dict_get(stream->metadata, key, nullptr, 0);
  return e && e->value ? e->value : "";
}

// Matroska stores fonts as attachment streams with the font in extradata;
// older muxers leave the codec unknown and only the name or type tells.
bool isFontAttachment(const AVStream* stream, const std::string& name) {
  const AVCodecParameters* par = stream->codecpar;
  if (par->codec_type != AVMEDIA_TYPE_ATTACHMENT || !par->extradata || par->extradata_size <= 0)
    return false;
  if (par->codec_id == AV_CODEC_ID_TTF || par->codec_id == AV_CODEC_ID_OTF) return true;
  std::string type = tag(stream, "mimetype");
  // "application/x-font-ttf" passes here; "application/vnd.ms-opentype" does not and is left to
  // the name.
  if (type.find("font") != std::string::npos) return true;
  return endsWith(name, ".ttf") || endsWith(name, ".otf") || endsWith(name, ".ttc");
}

void addAttachedFonts(const AVFormatContext* file, ZeSubtitleStyles& styles) {
  if (!file) return;
  for (unsigned i = 0; i < file->nb_streams; ++i) {
    const AVStream* stream = file->streams[i];
    std::string name = tag(stream, "filename");
    if (!isFontAttachment(stream, name)) continue;
    const char* data = reinterpret_cast<const char*>(stream->codecpar->extradata);
    size_t size = static_cast<size_t>(stream->codecpar->extradata_size);
    styles.fonts.push_back({name, std::vector<char>(data, data + size)});
  }
}

}  // namespace

// Built on the first call and kept until exit, so the reference stays valid.
const std::string& ZeDefaultAssHeader() {
  static const std::string header(kDefaultHeader);
  return header;
}

// Each call makes a new object, and CZeAssRenderer compares pointers, not contents: a second
// result for the same stream would make it start a new track and lose the events collected so far.
std::shared_ptr<const ZeSubtitleStyles> ZeMakeSubtitleStyles(const AVFormatContext* file,
                                                              const AVCodecContext* context) {
  try {
    auto styles = std::make_shared<ZeSubtitleStyles>();
    const char* own = context ? reinterpret_cast<const char*>(context->subtitle_header) : nullptr;
    // Another codec's header is passed over for the built-in one. strnlen stops at the first zero
    // byte, so a terminator counted in the size stays out of the string.
    if (context && bringsOwnStyles(context->codec_id) && own && context->subtitle_header_size > 0)
      styles->header.assign(own, strnlen(own, context->subtitle_header_size));
    else
      styles->header = ZeDefaultAssHeader();
    addAttachedFonts(file, *styles);
    return styles;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
