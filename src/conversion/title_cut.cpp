/*
 * Works out which title to open and which stretch of it to read. The user's title and cut are
 * copied into the result first, and the early successes leave them as they are. If chapters are
 * asked for, chapterSpan turns them into seconds within the title, and the user's cut is then laid
 * inside that span.
 */
#include "conversion/title_cut.h"

#include <algorithm>
#include <vector>

namespace {

std::string chapterText(const ZeTitleChoice& c) {
  return std::to_string(c.firstChapter) + "-" + std::to_string(c.lastChapter);
}

// The chapters' place in the title; false when the title lacks them.
bool chapterSpan(const ZeDiscTitle& title, const ZeTitleChoice& choice, double* start,
                 double* length, bool* toEnd) {
  int chapters = static_cast<int>(title.chapterSeconds.size());
  // Zero leaves a side open: first 3 and last 0 in a title of 8 chapters means 3-8.
  int first = choice.firstChapter > 0 ? choice.firstChapter : 1;
  int last = choice.lastChapter > 0 ? choice.lastChapter : chapters;
  if (first > last || last > chapters) return false;
  *start = 0;
  *length = 0;
  // Chapters before the first add to the start, the others to the length: for 100, 200 and 300 s,
  // chapters 2-3 give start 100 and length 500.
  for (int c = 1; c <= last; ++c) (c < first ? *start : *length) += title.chapterSeconds[c - 1];
  *toEnd = last == chapters;
  return true;
}

}  // namespace

bool ZeCutTitle(const std::string& input, const ZeConversionSettings& settings, ZeTitleCut* cut,
                std::string* error) {
  const ZeTitleChoice& choice = settings.title;
  cut->title.title = choice.title;
  cut->startSeconds = settings.startSeconds;
  cut->durationSeconds = settings.durationSeconds;
  bool chaptersAsked = choice.firstChapter != 0 || choice.lastChapter != 0;
  if (!ZeIsDiscPath(input)) {
    if (choice.title != 0 || chaptersAsked) *error = "a title and chapters are chosen on DVD-Video discs only";
    return choice.title == 0 && !chaptersAsked;
  }
  std::vector<ZeDiscTitle> titles;
  std::string unreadable;
  if (!ZeReadDiscTitles(input, &titles, &unreadable)) return true;
  // The main title found here serves the chapter lookup; cut->title.title keeps the 0 it was
  // given.
  int n = choice.title > 0 ? choice.title : ZeMainDiscTitle(titles);
  if (n < 1 || n > static_cast<int>(titles.size())) {
    *error = "title " + std::to_string(n) + ": the disc has titles 1-" + std::to_string(titles.size());
    return false;
  }
  if (!chaptersAsked) return true;
  double start = 0, length = 0;
  bool toEnd = false;
  if (!chapterSpan(titles[n - 1], choice, &start, &length, &toEnd)) {
    *error = "chapters " + chapterText(choice) + ": title " + std::to_string(n) + " has chapters 1-" +
             std::to_string(titles[n - 1].chapterSeconds.size());
    return false;
  }
  // A cut inside the chapters counts from their start and ends with them.
  double left = length - settings.startSeconds;
  if (left <= 0) {
    *error = "the cut starts after chapters " + chapterText(choice) + " end";
    return false;
  }
  // With that span (start 100, length 500) and a cut from 60 s, reading starts at 160 and 440 s
  // are left. An asked duration of 600 is held to 440. Without one, a span reaching the last
  // chapter gives -1, so the title's real end decides instead of the summed lengths.
  cut->startSeconds = start + settings.startSeconds;
  if (settings.durationSeconds > 0)
    cut->durationSeconds = std::min(settings.durationSeconds, left);
  else
    cut->durationSeconds = toEnd ? -1 : left;
  return true;
}
