/*
 * Serves a fixed table of file types to a host by index. The host asks for the count, then queries
 * each index from 0 up to it; the accessors share one bounds check, so an index outside the table
 * yields null or 0. The table and its texts are constants, so returned pointers stay valid for as
 * long as the library is loaded, must not be freed, and may be read from several threads without a
 * lock.
 */
#include <duvizeziru/core/lifecycle.h>

// The input file types a host offers in its open-file dialog. Rows that
// share an ID point to one description text.

namespace {

// Each text is a dialog filter: the label shown to the user, a bar, then the patterns to match,
// separated by semicolons. An extension added to a group has to be added to the pattern as well as
// to the table, because nothing derives one from the other.
const ZeWChar kDesc1[] = u"Window Media Video File(*.wmv)|*.wmv";
const ZeWChar kDesc2[] = u"Audio Video Interlace File(*.avi)|*.avi";
const ZeWChar kDesc3[] = u"Advanced System File Format(*.asf)|*.asf";
const ZeWChar kDesc4[] = u"RealMedia File(*.rm)|*.rm";
const ZeWChar kDesc5[] = u"RealMedia Variable Bitrate File(*.rmvb)|*.rmvb";
const ZeWChar kDesc6[] = u"Third Generation Partnership Project File(*.3gp)|*.3gp";
const ZeWChar kDesc7[] = u"Third Generation Partnership Project 2 File(*.3g2)|*.3g2";
const ZeWChar kDesc8[] = u"MPEG Video File(*.mpg, *.mpeg, *.m2v, *.mpa)|*.mpg; *.mpeg; *.m2v; *.mpa";
const ZeWChar kDesc9[] = u"DVD Video File(*.vob)|*.vob";
const ZeWChar kDesc10[] = u"SVCD/VCD Video File(*.dat)|*.dat";
const ZeWChar kDesc11[] = u"MPEG-4 Video File(*.mp4)|*.mp4";
const ZeWChar kDesc12[] = u"MPEG Transport Stream File(*.ts, *.m2t, *.t2)|*.ts; *.t2; *.m2t";
const ZeWChar kDesc13[] = u"Quick Time Video File(*.mov, *.qt)|*.mov; *.qt";
const ZeWChar kDesc14[] = u"iTunes Video File(*.m4v)|*.m4v";
const ZeWChar kDesc15[] = u"AVCHD Video File(*.m2ts, *.mts)|*.m2ts;*.mts";
const ZeWChar kDesc16[] = u"Flash Video File(*.flv, *.f4v)|*.flv; *.f4v";
const ZeWChar kDesc17[] = u"Matroska Video File(*.mkv)|*.mkv";
const ZeWChar kDesc18[] = u"Digital Video File(*.dv, *.dif)|*.dv;*.dif";
const ZeWChar kDesc19[] = u"Microsoft Digital Video Recording File(*.dvr)|*.dvr";
const ZeWChar kDesc20[] = u"Windows HD Media Video File(*.xwmv)|*.xwmv";
const ZeWChar kDesc21[] = u"AMV Video File(*.amv)|*.amv";
const ZeWChar kDesc22[] = u"MPV Video File(*.mpv)|*.mpv";
const ZeWChar kDesc23[] = u"Nullsoft Stream Video File(*.nsv)|*.nsv";
const ZeWChar kDesc24[] = u"SUN AU Video File(*.au)|*.au";
const ZeWChar kDesc25[] = u"MJPEG Video File(*.mjpg, *.mjpeg)|*.mjpg; *.mjpeg";
const ZeWChar kDesc26[] = u"NUT Video File(*.nut, *.nut)|*.nut; *.nut";
const ZeWChar kDesc27[] = u"RAW Video File(*.h261,*.h263, *.h264)|*.h261; *.h263; *.h264";
const ZeWChar kDesc28[] = u"YUV Video File(*.YUV)|*.yuv";
const ZeWChar kDesc29[] = u"DVD Video Image File(*.iso)|*.iso";
const ZeWChar kDesc30[] = u"DIVX Video File(*.divx)|*.divx";
const ZeWChar kDesc31[] = u"Digital Tapeless Camcorders Recording Format(*.mod,*.tod)|*.mod; *.tod";
const ZeWChar kDesc32[] = u"DVD-VR File Format(*.vro)|*.vro";
const ZeWChar kDesc33[] = u"Nintendo DS Video Format(*.dpg)|*.dpg";
const ZeWChar kDesc1000[] = u"MPEG Layer III Audio File(*.mp3)|*.mp3";
const ZeWChar kDesc1001[] = u"MPEG Layer II Audio File(*.mp2)|*.mp2";
const ZeWChar kDesc1002[] = u"Windows Media Audio File(*.wma)|*.wma";
const ZeWChar kDesc1003[] = u"Wave Audio File(*.wav)|*.wav";
const ZeWChar kDesc1004[] = u"Vorbis Audio File(*.ogg)|*.ogg";
const ZeWChar kDesc1005[] = u"Advanced Audio Coding File(*.aac)|*.aac";
const ZeWChar kDesc1006[] = u"Dolby Digital Audio File(*.ac3)|*.ac3";
const ZeWChar kDesc1007[] = u"iTunes Audio File(*.m4a)|*.m4a";
const ZeWChar kDesc1008[] = u"Matroska Audio File(*.mka)|*.mka";
const ZeWChar kDesc1009[] = u"Audio Interchange File Format(*.aiff)|*.aiff";
const ZeWChar kDesc1010[] = u"Monkey's Audio File(*.ape)|*.ape";
const ZeWChar kDesc1011[] = u"Free Lossless Audio Codec File(*.flac)|*.flac";

// One row stands for one extension, not for one type, so a type with several extensions takes
// several rows.
struct FileType {
  // Lower case and without a dot, unlike the patterns in desc.
  const ZeWChar* ext;
  const ZeWChar* desc;
  // Video rows use 1 to 33 and audio rows start at 1000. Zero is left free because the ID accessor
  // returns it for a bad index.
  int id;
  // 1 for audio and 0 for video; it is stored by hand and must agree with the ID's range.
  int audio;
};

// The position of a row is the index a host passes in, so inserting a row shifts all later ones,
// while the IDs stay put. Rows with the same ID are kept next to each other: mpg, m2v, mpeg and
// mpa are indexes 7 to 10, all with ID 8. A host can therefore list each description once by
// skipping a row whose ID equals the one before. Audio rows begin at index 46, with mp3.
const FileType kFileTypes[] = {
    {u"wmv", kDesc1, 1, 0},
    {u"avi", kDesc2, 2, 0},
    {u"asf", kDesc3, 3, 0},
    {u"rm", kDesc4, 4, 0},
    {u"rmvb", kDesc5, 5, 0},
    {u"3gp", kDesc6, 6, 0},
    {u"3g2", kDesc7, 7, 0},
    {u"mpg", kDesc8, 8, 0},
    {u"m2v", kDesc8, 8, 0},
    {u"mpeg", kDesc8, 8, 0},
    {u"mpa", kDesc8, 8, 0},
    {u"vob", kDesc9, 9, 0},
    {u"dat", kDesc10, 10, 0},
    {u"mp4", kDesc11, 11, 0},
    {u"ts", kDesc12, 12, 0},
    {u"t2", kDesc12, 12, 0},
    {u"m2t", kDesc12, 12, 0},
    {u"mov", kDesc13, 13, 0},
    {u"qt", kDesc13, 13, 0},
    {u"m4v", kDesc14, 14, 0},
    {u"m2ts", kDesc15, 15, 0},
    {u"mts", kDesc15, 15, 0},
    {u"flv", kDesc16, 16, 0},
    {u"f4v", kDesc16, 16, 0},
    {u"mkv", kDesc17, 17, 0},
    {u"dv", kDesc18, 18, 0},
    {u"dif", kDesc18, 18, 0},
    {u"dvr", kDesc19, 19, 0},
    {u"xwmv", kDesc20, 20, 0},
    {u"amv", kDesc21, 21, 0},
    {u"mpv", kDesc22, 22, 0},
    {u"nsv", kDesc23, 23, 0},
    {u"au", kDesc24, 24, 0},
    {u"mjpg", kDesc25, 25, 0},
    {u"mjpeg", kDesc25, 25, 0},
    {u"nut", kDesc26, 26, 0},
    {u"h261", kDesc27, 27, 0},
    {u"h263", kDesc27, 27, 0},
    {u"h264", kDesc27, 27, 0},
    {u"yuv", kDesc28, 28, 0},
    {u"iso", kDesc29, 29, 0},
    {u"divx", kDesc30, 30, 0},
    {u"mod", kDesc31, 31, 0},
    {u"tod", kDesc31, 31, 0},
    {u"vro", kDesc32, 32, 0},
    {u"dpg", kDesc33, 33, 0},
    {u"mp3", kDesc1000, 1000, 1},
    {u"mp2", kDesc1001, 1001, 1},
    {u"wma", kDesc1002, 1002, 1},
    {u"wav", kDesc1003, 1003, 1},
    {u"ogg", kDesc1004, 1004, 1},
    {u"aac", kDesc1005, 1005, 1},
    {u"ac3", kDesc1006, 1006, 1},
    {u"m4a", kDesc1007, 1007, 1},
    {u"mka", kDesc1008, 1008, 1},
    {u"aiff", kDesc1009, 1009, 1},
    {u"ape", kDesc1010, 1010, 1},
    {u"flac", kDesc1011, 1011, 1},
};

const int kFileTypeCount = static_cast<int>(sizeof(kFileTypes) / sizeof(kFileTypes[0]));
// Stops the build when a row is added or lost without this number being changed too.
static_assert(sizeof(kFileTypes) / sizeof(kFileTypes[0]) == 58, "58 input file types");

// Accepts 0 to 57; a negative index or 58 gives null, which each accessor turns into its own empty
// answer.
const FileType* row(int index) {
  return index >= 0 && index < kFileTypeCount ? &kFileTypes[index] : nullptr;
}

}  // namespace

extern "C" int ZeGetSupportFileTypesCount(void) { return kFileTypeCount; }

extern "C" const ZeWChar* ZeGetSupportFileTypesExt(int index) {
  const FileType* r = row(index);
  return r ? r->ext : nullptr;
}

extern "C" const ZeWChar* ZeGetSupportFileTypesDesci(int index) {
  const FileType* r = row(index);
  return r ? r->desc : nullptr;
}

extern "C" int ZeGetSupportFileTypesID(int index) {
  const FileType* r = row(index);
  return r ? r->id : 0;
}

// Zero means either a video row or a bad index, so a caller that needs to tell them apart checks
// the index against the count first.
extern "C" int ZeIsAudioFileTypes(int index) {
  const FileType* r = row(index);
  return r ? r->audio : 0;
}
