# Fixtures of the decoder suite (opening, stream choice, media facts, packets,
# decoding through the threads).
# Sourced by make-fixtures.sh, which provides `make`, `made` and `ff`.

# Two video streams at file indexes 0 and 2 with an audio stream between.
make decoder_two_video.mkv \
  -f lavfi -i testsrc=size=96x64:rate=25:d=1 \
  -f lavfi -i sine=f=440:sample_rate=22050:d=1 \
  -f lavfi -i testsrc2=size=64x48:rate=25:d=1 \
  -map 0 -map 1 -map 2 -c:v mpeg4 -q:v 8 -c:a mp2 -b:a 64k

# Audio, video, subtitle order; the subtitle track is SubRip text.
made decoder_avs.mkv || {
  printf '1\n00:00:00,100 --> 00:00:00,600\nHello\n\n2\n00:00:00,700 --> 00:00:00,950\nWorld\n' \
    > decoder_avs.srt.tmp
  ff -f lavfi -i sine=f=440:sample_rate=22050:d=1 \
    -f lavfi -i testsrc=size=96x64:rate=25:d=1 -f srt -i decoder_avs.srt.tmp \
    -map 0 -map 1 -map 2 -c:v mpeg4 -q:v 8 -c:a mp2 -b:a 64k -c:s srt decoder_avs.mkv
  rm -f decoder_avs.srt.tmp
}

# A text subtitle file alone: no video or audio stream.
made decoder_text.srt || \
  printf '1\n00:00:00,100 --> 00:00:00,600\nHello\n' > decoder_text.srt

# MPEG-2 + AC-3 program stream at 29.97 frames per second.
make decoder_mpeg2_ac3.mpg \
  -f lavfi -i testsrc=size=176x144:rate=30000/1001:d=1 \
  -f lavfi -i sine=f=440:sample_rate=48000:d=1 \
  -c:v mpeg2video -q:v 10 -c:a ac3 -b:a 96k -f vob

# A DTS stream.
make decoder_dts.dts \
  -f lavfi -i sine=f=440:sample_rate=48000:d=0.25 -ac 2 -c:a dca -b:a 384k -strict -2

# H.264 (two ticks a frame) with non-square pixels.
make decoder_h264_sar.mp4 \
  -f lavfi -i testsrc=size=128x96:rate=25:d=1 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -vf setsar=16/15

# Only a data stream.
made decoder_data_only.ts || {
  printf 'data stream payload\n' > decoder_data.tmp
  ff -f data -i decoder_data.tmp -map 0 -c copy -f mpegts decoder_data_only.ts
  rm -f decoder_data.tmp
}

# A path with non-ASCII characters.
made "decoder_ünïcödé_文字.mkv" || cp decoder_two_video.mkv "decoder_ünïcödé_文字.mkv"

# Broken inputs: the first 300 bytes of a file, nothing, text.
made decoder_truncated.mkv || head -c 300 decoder_two_video.mkv > decoder_truncated.mkv
# Random bytes, the same on every run: seeded white noise as raw 8-bit samples.
make decoder_random.bin \
  -f lavfi -i anoisesrc=seed=7:sample_rate=8000:duration=0.512:color=white:amplitude=1 \
  -f u8 -ac 1
made decoder_empty.mkv || : > decoder_empty.mkv
made decoder_plain.txt || printf 'This is not a media file.\nJust two lines of text.\n' > decoder_plain.txt

# Two audio streams: AC-3 (built-in decoder) at 0, MP2 (FFmpeg's) at 1.
make decoder_two_audio.mka \
  -f lavfi -i sine=f=440:sample_rate=48000:d=0.5 -f lavfi -i sine=f=660:sample_rate=44100:d=0.5 \
  -map 0 -map 1 -c:a:0 ac3 -b:a:0 64k -c:a:1 mp2 -b:a:1 64k

# Decoding: four seconds of small MPEG-4 video in GOPs of 12 with AAC audio
# (planar float out of FFmpeg's decoder), for seeking and whole-file counts.
make decoding_gop.mkv \
  -f lavfi -i testsrc=size=96x64:rate=25:d=4 \
  -f lavfi -i sine=f=440:sample_rate=22050:d=4 \
  -c:v mpeg4 -q:v 10 -g 12 -bf 0 -c:a aac -b:a 32k -ac 2

# A 5.1 stream with the surrounds at the back, decoded by FFmpeg (FLAC), one
# tone per channel as in the codecs fixtures.
make decoding_51back.flac \
  -f lavfi -i "aevalsrc=0.4*sin(2*PI*300*t)|0.4*sin(2*PI*500*t)|0.4*sin(2*PI*700*t)|0.4*sin(2*PI*900*t)|0.4*sin(2*PI*1100*t)|0.4*sin(2*PI*1300*t):c=5.1:s=16000:d=0.25" \
  -c:a flac -sample_fmt s16

# Video without any timestamps: raw MPEG-4 elementary stream at 30 frames a second.
make decoding_untimed.m4v \
  -f lavfi -i testsrc=size=64x48:rate=30:d=1 -c:v mpeg4 -q:v 10 -f m4v

# A picture wider than the frame limit (2560 x 80), two frames.
make decoding_wide.mkv \
  -f lavfi -i testsrc=size=2560x80:rate=25:d=0.08 -c:v mpeg4 -q:v 20


# Two audio streams long enough that the audio thread is still decoding
# when the host switches: AC-3 (built-in) at 0, MP2 (FFmpeg's) at 1.
make decoding_two_audio_long.mka \
  -f lavfi -i sine=f=440:sample_rate=48000:d=3 -f lavfi -i sine=f=660:sample_rate=44100:d=3 \
  -map 0 -map 1 -c:a:0 ac3 -b:a:0 48k -c:a:1 mp2 -b:a:1 48k

# 10-bit 4:2:0 video (lossless FFV1): a pixel format without a library number.
make decoding_10bit.mkv \
  -f lavfi -i testsrc=size=64x48:rate=25:d=0.2 -c:v ffv1 -pix_fmt yuv420p10le
