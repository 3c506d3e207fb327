// Choosing other streams after opening, the built-in routes, and Clone.
#include "core/ffmpeg_threads.h"
#include "decoder/decoder_probe.h"

extern "C" {
#include <libavutil/cpu.h>
}

namespace {

using ZeStreamSwitchTest = ZeDecoderTest;

TEST_F(ZeStreamSwitchTest, SwitchesVideoToTheFirstStream) {
  auto d = Open("decoder_two_video.mkv");
  // The file holds video at file indexes 0 and 2 with audio at 1, and opening has picked 2, so
  // asking for the first video stream is a real switch.
  ASSERT_EQ(d->GetVideoStreamFileIndex(), 2);
  EXPECT_TRUE(d->SetVideoStreamIndex(0));
  EXPECT_EQ(d->GetVideoStreamFileIndex(), 0);
  EXPECT_EQ(d->GetVideoStreamIndex(), 0);
  EXPECT_EQ(d->GetVideoCodecWidth(), 96);
  EXPECT_TRUE(d->ChosenDecoderOpen(ZE_STREAM_KIND_VIDEO));
  // The closed decoder's context was replaced by a fresh, unopened one.
  EXPECT_FALSE(avcodec_is_open(d->Context(2)));
  // The new stream is read again; the one it replaced is not.
  EXPECT_EQ(d->Stream(0)->discard, AVDISCARD_DEFAULT);
  EXPECT_EQ(d->Stream(2)->discard, AVDISCARD_ALL);
  // Choosing the chosen stream again changes nothing.
  AVCodecContext* open = d->Context(0);
  EXPECT_TRUE(d->SetVideoStreamIndex(0));
  // Closing a decoder replaces its context, as seen for stream 2 above, so an unchanged pointer
  // shows that the repeated choice did not close and reopen it.
  EXPECT_EQ(d->Context(0), open);
}

TEST_F(ZeStreamSwitchTest, ASwitchedStreamDeliversItsPackets) {
  auto d = Open("decoder_two_video.mkv");
  ASSERT_TRUE(d->SetVideoStreamIndex(0));
  int video = 0;
  // ReadPacket returns the kind of the packet it read, 0 for video, and a negative number at the
  // end of the file. Nothing is taken out meanwhile, so the video packets pile up in their queue
  // for the loop below.
  for (int r = d->ReadPacket(); r >= 0; r = d->ReadPacket())
    if (r == 0) ++video;
  EXPECT_EQ(video, 25);
  while (void* p = d->PacketQueue(ZE_STREAM_KIND_VIDEO).Get()) {
    EXPECT_EQ(static_cast<AVPacket*>(p)->stream_index, 0);
    d->ReleasePacket(static_cast<AVPacket*>(p));
  }
  // The loop above took video only; the audio packets read on the way go back to the pool here.
  d->ClearPacketQueue();
}

TEST_F(ZeStreamSwitchTest, IndexesWithoutAStreamAreRefused) {
  auto d = Open("decoder_two_video.mkv");
  ZeLogCapture log;
  EXPECT_FALSE(d->SetAudioStreamIndex(5));
  EXPECT_EQ(log.Count("Failed to set Current audio stream(index: 5, count: 1).", ZE_LOG_ERROR), 1);
  // File index 2 exists, but the setters count within their kind: two video streams have the
  // indexes 0 and 1, so 2 is one past the end.
  EXPECT_FALSE(d->SetVideoStreamIndex(2));
  EXPECT_EQ(log.Count("Failed to set Current video stream(index: 2, count: 2).", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(d->SetSubtitleStreamIndex(0));
  EXPECT_EQ(log.Count("Failed to set Current subtitle stream(index: 0, count: 0).", ZE_LOG_ERROR), 1);
  // A refused index must leave the earlier choice standing, not fall back to none.
  EXPECT_EQ(d->GetAudioStreamFileIndex(), 1);
  EXPECT_EQ(d->GetVideoStreamFileIndex(), 2);
}

TEST_F(ZeStreamSwitchTest, SubtitlesTurnOnAndOff) {
  auto d = Open("decoder_avs.mkv");
  ZeLogCapture log;
  EXPECT_TRUE(d->SetSubtitleStreamIndex(-1));  // nothing chosen: nothing changes
  EXPECT_EQ(d->GetSubtitleStreamFileIndex(), -1);
  ASSERT_TRUE(d->SetSubtitleStreamIndex(0));
  EXPECT_EQ(d->GetSubtitleStreamFileIndex(), 2);
  EXPECT_TRUE(d->SubtitleStreamValidate());
  // The log counts streams from 1, so index 0 is reported as stream 1.
  EXPECT_EQ(log.Count("Using Subpicture Stream: Subtitle stream 1", ZE_LOG_INFO), 1);
  EXPECT_TRUE(d->ChosenDecoderOpen(ZE_STREAM_KIND_SUBTITLE));
  EXPECT_EQ(ZeNarrow(d->GetSubtitleCodecName()), "Subtitle Text");
  EXPECT_TRUE(d->SetSubtitleStreamIndex(-1));
  EXPECT_EQ(d->GetSubtitleStreamFileIndex(), -1);
  // A built-in decoder shows as a non-null opaque pointer in its stream's context, so null here
  // means that turning subtitles off detached it.
  EXPECT_EQ(d->Context(2)->opaque, nullptr);
  EXPECT_EQ(ZeNarrow(d->GetSubtitleCodecName()), "");
}

// -1 turns video or audio off as it does subtitles: decoder closed, stream
// discarded by the demuxer, nothing of it read; choosing it again reopens it.
TEST_F(ZeStreamSwitchTest, VideoAndAudioTurnOffAndOnAgain) {
  struct Case { ZeStreamKind kind; bool (CZeDecoder::*set)(int); };
  for (Case c : {Case{ZE_STREAM_KIND_VIDEO, &CZeDecoder::SetVideoStreamIndex},
                 Case{ZE_STREAM_KIND_AUDIO, &CZeDecoder::SetAudioStreamIndex}}) {
    auto d = Open("decoder_avs.mkv");
    // The file index is kept now because the getter stops giving it once the kind is off, and the
    // checks on the context and the discard mark still need it.
    int f = c.kind == ZE_STREAM_KIND_VIDEO ? d->GetVideoStreamFileIndex() : d->GetAudioStreamFileIndex();
    ASSERT_GE(f, 0);
    for (int i = 0; i < 8; ++i) d->ReadPacket();  // some of it already queued
    EXPECT_TRUE(((*d).*c.set)(-1)) << c.kind;
    EXPECT_TRUE(((*d).*c.set)(-1)) << c.kind;  // already off: nothing changes
    EXPECT_FALSE(d->ChosenDecoderOpen(c.kind));
    EXPECT_FALSE(avcodec_is_open(d->Context(f)));
    EXPECT_EQ(d->Stream(f)->discard, AVDISCARD_ALL);
    // Packets read before the switch-off must not stay queued for a decoder that is closed.
    EXPECT_EQ(d->PacketQueue(c.kind).Count(), 0);
    EXPECT_TRUE(d->IsvalidateMediaFile());  // the other kind is still there
    // One counter per result of ReadPacket: the kinds 0 to 2, and 3 for a packet that was released
    // unfiled.
    int counts[4] = {};
    for (int r = d->ReadPacket(); r >= 0; r = d->ReadPacket()) ++counts[r];
    EXPECT_EQ(counts[c.kind], 0) << c.kind;
    // Video is 0 and audio is 1, so 1 - c.kind is the other kind: 1 - 0 = 1 and 1 - 1 = 0.
    EXPECT_GT(counts[1 - c.kind], 0) << c.kind;
    d->ClearPacketQueue();

    ASSERT_TRUE(((*d).*c.set)(0)) << c.kind;
    EXPECT_TRUE(d->ChosenDecoderOpen(c.kind));
    EXPECT_EQ(d->Stream(f)->discard, AVDISCARD_DEFAULT);
    // Every packet but the flush packet is free again. A lower count would mean that switching off
    // emptied the queue without releasing what was in it.
    EXPECT_EQ(d->Pool().FreeCount(), d->Pool().Capacity() - 1);
  }
}

TEST_F(ZeStreamSwitchTest, AudioSwitchesBetweenFFmpegAndBuiltInDecoders) {
  auto d = Open("decoder_two_audio.mka");
  // Opening picks the MP2 track, which FFmpeg decodes; the AC-3 track at index 0 takes the
  // built-in route, so the two switches below cross between the routes in both directions.
  ASSERT_EQ(d->GetAudioStreamFileIndex(), 1);
  EXPECT_EQ(ZeNarrow(d->GetAudioCodecName()), "MP2 (MPEG audio layer 2)");
  ZeLogCapture log;
  ASSERT_TRUE(d->SetAudioStreamIndex(0));
  EXPECT_EQ(log.Count("Using Audio Stream: audio stream 1", ZE_LOG_INFO), 1);
  EXPECT_EQ(ZeNarrow(d->GetAudioCodecName()), "AC-3");
  EXPECT_EQ(d->GetAudioSampleRate(), 48000);
  // The routes leave different marks: a built-in decoder sets opaque, while FFmpeg's makes
  // avcodec_is_open true. Each switch has to set one mark and clear the other.
  EXPECT_NE(d->Context(0)->opaque, nullptr);
  EXPECT_FALSE(avcodec_is_open(d->Context(1)));
  ASSERT_TRUE(d->SetAudioStreamIndex(1));
  EXPECT_EQ(log.Count("Using Audio Stream: audio stream 2", ZE_LOG_INFO), 1);
  EXPECT_EQ(d->Context(0)->opaque, nullptr);
  EXPECT_TRUE(avcodec_is_open(d->Context(1)));
  EXPECT_EQ(d->GetAudioSampleRate(), 44100);
  EXPECT_EQ(d->Stream(0)->discard, AVDISCARD_ALL);
  EXPECT_EQ(d->Stream(1)->discard, AVDISCARD_DEFAULT);
}

TEST_F(ZeStreamSwitchTest, BuiltInDecodersTakeTheirCodecs) {
  auto d = Open("decoder_mpeg2_ac3.mpg");
  ASSERT_EQ(d->getLastError(), 0u);
  EXPECT_EQ(ZeNarrow(d->GetVideoCodecName()), "mpeg2video");
  EXPECT_EQ(ZeNarrow(d->GetAudioCodecName()), "AC-3");
  EXPECT_NE(d->Context(d->GetVideoStreamFileIndex())->opaque, nullptr);
  EXPECT_NE(d->Context(d->GetAudioStreamFileIndex())->opaque, nullptr);
  EXPECT_FALSE(avcodec_is_open(d->Context(0)));
  auto dts = Open("decoder_dts.dts");
  ASSERT_EQ(dts->getLastError(), 0u);
  EXPECT_EQ(ZeNarrow(dts->GetAudioCodecName()), "DTS");
  EXPECT_NE(dts->Context(0)->opaque, nullptr);
  auto text = Open("decoder_avs.mkv");
  // Opening chooses no subtitle stream by itself, so the name can only be asked for after this
  // call.
  ASSERT_TRUE(text->SetSubtitleStreamIndex(0));
  EXPECT_EQ(ZeNarrow(text->GetSubtitleCodecName()), "Subtitle Text");
  // FFmpeg's decoders keep FFmpeg's names.
  EXPECT_EQ(ZeNarrow(text->GetVideoCodecName()), "mpeg4");
  EXPECT_EQ(ZeNarrow(text->GetAudioCodecName()), "MP2 (MPEG audio layer 2)");
}

// A switch whose new decoder fails must end with an open decoder or none.
TEST_F(ZeStreamSwitchTest, FailedSwitchReopensThePreviousStream) {
  auto d = Open("decoder_two_video.mkv");
  ZeLogCapture log;
  // With these arguments stream 0 fails to open while stream 2 still can, which leaves the switch
  // a way back.
  d->FailOpening(0, false);
  EXPECT_FALSE(d->SetVideoStreamIndex(0));
  EXPECT_EQ(log.Count("Can't support codec :mpeg4", ZE_LOG_INFO), 1);
  EXPECT_EQ(d->GetVideoStreamFileIndex(), 2);
  EXPECT_TRUE(d->ChosenDecoderOpen(ZE_STREAM_KIND_VIDEO));
  // The discard marks have to be turned back too: a reopened decoder whose stream stayed at
  // AVDISCARD_ALL would get no packets from the demuxer.
  EXPECT_EQ(d->Stream(2)->discard, AVDISCARD_DEFAULT);
  EXPECT_EQ(d->Stream(0)->discard, AVDISCARD_ALL);
}

TEST_F(ZeStreamSwitchTest, FailedSwitchWithoutAWayBackChoosesNone) {
  auto d = Open("decoder_two_video.mkv");
  // Here both the new stream and the reopening of the previous one fail.
  d->FailOpening(-1, true);
  EXPECT_FALSE(d->SetVideoStreamIndex(0));
  EXPECT_EQ(d->GetVideoStreamFileIndex(), -1);
  EXPECT_FALSE(d->VideoStreamValidate());
  EXPECT_EQ(d->GetVideoCodecName(), nullptr);
  // With no decoder left to take them, the old stream's packets are not to be read either.
  EXPECT_EQ(d->Stream(2)->discard, AVDISCARD_ALL);
  // The audio stream is untouched.
  EXPECT_TRUE(d->ChosenDecoderOpen(ZE_STREAM_KIND_AUDIO));
}

TEST_F(ZeStreamSwitchTest, CloneKeepsAudioAndSubtitleChoice) {
  auto d = Open("decoder_avs.mkv");
  // Subtitles start out unchosen, so index 0 in the clone can only come from this choice being
  // carried over.
  ASSERT_TRUE(d->SetSubtitleStreamIndex(0));
  std::unique_ptr<IZeDecoderInterface> clone(d->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetAudioStreamIndex(), 0);
  EXPECT_EQ(clone->GetSubtitleStreamIndex(), 0);
  EXPECT_EQ(clone->GetVideoStreamIndex(), 0);
  EXPECT_EQ(ZeNarrow(clone->GetFilePath()), ZeNarrow(d->GetFilePath()));
  // The copy is independent of the original.
  EXPECT_TRUE(d->SetSubtitleStreamIndex(-1));
  EXPECT_EQ(clone->GetSubtitleStreamIndex(), 0);

  auto two = Open("decoder_two_video.mkv");
  ASSERT_TRUE(two->SetVideoStreamIndex(0));
  std::unique_ptr<IZeDecoderInterface> second(two->Clone());
  // The video choice is not carried over: the original is at index 0, while the clone lands on
  // index 1, the stream that opening picks.
  EXPECT_EQ(second->GetVideoStreamIndex(), 1);  // chosen by itself
}

}  // namespace

namespace {

TEST_F(ZeStreamSwitchTest, VideoDecodersUseFFmpegThreads) {
  auto d = Open("decoder_h264_sar.mp4");
  AVCodecContext* video = d->Context(d->GetVideoStreamFileIndex());
  // FFmpeg settles an automatic thread count while it opens the decoder, so the count means
  // something only on an open context.
  ASSERT_TRUE(avcodec_is_open(video));
  // Asked for FFmpeg's automatic count: more than one wherever there are
  // cores, unless FFmpeg may start no threads at all (ThreadSanitizer).
  if (av_cpu_count() > 1 && ZeFFmpegThreads(2) > 1) {
    EXPECT_GT(video->thread_count, 1);
  }
  auto a = Open("decoder_two_audio.mka");
  // The track chosen here is the MP2 one, so this is a context FFmpeg really decodes with.
  EXPECT_EQ(a->Context(a->GetAudioStreamFileIndex())->thread_count, 1);
}

}  // namespace
