#include "subtitles/ass_renderer.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <ass/ass.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/object.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

#include "frames/subtitle_ass_blend.h"
#include "subtitles/subtitle_styles.h"

namespace {

const int64_t kUnitsPerMillisecond = 10000;
// Events longer than this are not laid out: libass would shape every glyph
// of them again for each picture.
const size_t kMaxEventBytes = 64 * 1024;
// libass reports errors at levels 0 and 1; the rest is chatter.
const int kLibassErrorLevel = 1;

void libassMessage(int level, const char* format, va_list args, void*) {
  if (level > kLibassErrorLevel) return;
  char text[512];
  vsnprintf(text, sizeof(text), format, args);
  CZeObject::LogMessage(ZE_LOG_WARNING, "libass: %s", text);
}

struct LibraryFree {
  void operator()(ASS_Library* p) const { ass_library_done(p); }
};
struct RendererFree {
  void operator()(ASS_Renderer* p) const { ass_renderer_done(p); }
};
struct TrackFree {
  void operator()(ASS_Track* p) const { ass_free_track(p); }
};

}  // namespace

struct CZeAssRenderer::Handles {
  std::unique_ptr<ASS_Library, LibraryFree> library;
  std::unique_ptr<ASS_Renderer, RendererFree> renderer;
  std::unique_ptr<ASS_Track, TrackFree> track;
};

CZeAssRenderer::CZeAssRenderer() : m_palette(256) {}

// The track goes before the renderer and the library it was made with.
CZeAssRenderer::~CZeAssRenderer() {
  if (!m_handles) return;
  m_handles->track.reset();
  m_handles->renderer.reset();
}

bool CZeAssRenderer::start() {
  if (m_handles) return true;
  if (m_failed) return false;
  auto handles = std::make_unique<Handles>();
  handles->library.reset(ass_library_init());
  if (handles->library) {
    ass_set_message_cb(handles->library.get(), libassMessage, nullptr);
    ass_set_extract_fonts(handles->library.get(), 1);
    handles->renderer.reset(ass_renderer_init(handles->library.get()));
  }
  if (!handles->renderer) {
    m_failed = true;
    CZeObject::LogMessage(ZE_LOG_WARNING, "libass could not start: subtitles drawn as plain text.");
    return false;
  }
  m_handles = std::move(handles);
  return true;
}

// A new set of styles (the first, or another stream's) starts a new track;
// the file's fonts go to the library first so that the track's styles find
// them, then fontconfig's for the rest, with its sans-serif fallback for
// characters the chosen font lacks (CJK among them).
bool CZeAssRenderer::useStyles(const std::shared_ptr<const ZeSubtitleStyles>& styles) {
  if (m_styles == styles && m_handles->track) return true;
  m_handles->track.reset();
  for (const ZeAttachedFont& font : styles->fonts)
    ass_add_font(m_handles->library.get(), font.name.c_str(), font.data.data(),
                 static_cast<int>(font.data.size()));
  ass_set_fonts(m_handles->renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT,
                nullptr, 1);
  ASS_Track* track = ass_new_track(m_handles->library.get());
  if (!track) return false;
  m_handles->track.reset(track);
  std::vector<char> header(styles->header.begin(), styles->header.end());
  if (!header.empty())
    ass_process_codec_private(track, header.data(), static_cast<int>(header.size()));
  m_styles = styles;
  return true;
}

void CZeAssRenderer::warnOnce(const char* message) {
  if (m_warned) return;
  m_warned = true;
  CZeObject::LogMessage(ZE_LOG_WARNING, "%s", message);
}

void CZeAssRenderer::addEvent(const char* event, long long startMs, long long durationMs) {
  size_t size = strlen(event);
  if (size > kMaxEventBytes) {
    warnOnce("Subtitle events longer than 64 KiB are not drawn.");
    return;
  }
  ASS_Track* track = m_handles->track.get();
  int before = track->n_events;
  // libass takes the text as writable; the buffer is reused event after event.
  m_eventBuffer.assign(event, event + size);
  ass_process_chunk(track, m_eventBuffer.data(), static_cast<int>(size), startMs, durationMs);
  // A repeated read order is the same event again; a line without fields
  // could not be read.
  if (track->n_events == before && strchr(event, ',') == nullptr)
    warnOnce("Subtitle events that cannot be read are left out.");
}

bool CZeAssRenderer::AddEvents(CZeSubtitleFrame& frame) {
  const AVSubtitle* subtitle = frame.GetSubtitle();
  if (!subtitle || !frame.GetStyles() || !frame.GetAssText(0)) return false;
  if (!start() || !useStyles(frame.GetStyles())) return false;
  long long startMs = frame.GetDisplayStartTime() / kUnitsPerMillisecond;
  long long endMs = frame.GetDisplayEndTime() / kUnitsPerMillisecond;
  long long durationMs = endMs > startMs ? endMs - startMs : 0;
  for (unsigned i = 0; i < subtitle->num_rects; ++i)
    if (const char* event = frame.GetAssText(i)) addEvent(event, startMs, durationMs);
  return true;
}

void CZeAssRenderer::Blend(CZeVideoFrame* frame, int64_t time) {
  if (!frame || !m_handles || !m_handles->track) return;
  int width = frame->GetFrameWidth(), height = frame->GetFrameHeight();
  if (width != m_width || height != m_height) {
    ass_set_frame_size(m_handles->renderer.get(), width, height);
    m_width = width;
    m_height = height;
  }
  ASS_Image* images = ass_render_frame(m_handles->renderer.get(), m_handles->track.get(),
                                       time / kUnitsPerMillisecond, nullptr);
  if (images && !ZeBlendAssImages(frame, images, m_palette.data()))
    warnOnce("Subtitles cannot be drawn on pictures of this format.");
}
