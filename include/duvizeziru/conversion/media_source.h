// Opening an input for a conversion or a probe, and what it holds.
#pragma once

#include <memory>
#include <string>

#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/core/export.h>
#include <duvizeziru/input/disc_titles.h>

class CZeDecoder;

// Opens path; null with one plain sentence for the user when it cannot be
// read ("cannot read 'x.mp4': the file is damaged or not a media file").
// A DVD-Video disc path opens the chosen title and chapters (by default the
// main title, whole); choice is ignored for other files.
ZE_EXPORT std::unique_ptr<CZeDecoder> ZeOpenSource(const std::string& path, std::string& error,
                                                   const ZeTitleChoice& choice = ZeTitleChoice());

// Why path cannot be opened for reading ("no such file or directory"), or ""
// when it can. A DVD folder can.
ZE_EXPORT std::string ZeUnreadableReason(const std::string& path);

// What a profile is fitted to: the chosen streams' size, rate and sound.
ZE_EXPORT ZeSourceFacts ZeReadSourceFacts(CZeDecoder& decoder);

// Chooses the audio stream a conversion takes when the host names none: the
// first the container marks default that has packets, else the first that
// has packets. False, with the decoder's own choice left, when no stream with
// packets opens.
ZE_EXPORT bool ZeChooseMainAudio(CZeDecoder& decoder);

// Everything a probe tells about path as JSON text (two-space indent): size,
// length, description, every stream with its facts, a DPG file's header, and
// a disc's titles (the main title is the one described).
// False with the sentence ZeOpenSource gives when the file cannot be read.
ZE_EXPORT bool ZeProbeMediaJson(const std::string& path, std::string& json, std::string& error);
