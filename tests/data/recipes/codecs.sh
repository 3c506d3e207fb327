# Fixtures of the built-in decoders (MPEG-2 video, AC-3, DTS, plain text).
# Every audio channel carries a tone of its own so a test can tell the
# channels apart; the streams are kept to half a second.
mkdir -p codecs

# One tone per channel, 300 Hz for the first, 200 Hz more for each next one.
codecs_tones() {
  local layout="$1" count="$2" expr="" i
  for ((i = 0; i < count; i++)); do
    expr+="${expr:+|}0.4*sin(2*PI*$((300 + 200 * i))*t)"
  done
  echo "aevalsrc=${expr}:c=${layout}:s=48000:d=0.5"
}

# MPEG-2: 120 lines is not a whole number of macroblocks (coded as 128).
make codecs/mpeg2_420.m2v -f lavfi -i testsrc=s=176x120:r=25:d=1 \
  -c:v mpeg2video -pix_fmt yuv420p -g 12 -bf 2 -q:v 4 -f mpeg2video
make codecs/mpeg2_422.m2v -f lavfi -i testsrc=s=176x120:r=25:d=0.4 \
  -c:v mpeg2video -pix_fmt yuv422p -g 12 -bf 2 -q:v 4 -f mpeg2video
make codecs/mpeg2_pal.m2v -f lavfi -i smptebars=s=720x576:r=25:d=0.12 \
  -c:v mpeg2video -pix_fmt yuv420p -q:v 8 -f mpeg2video
make codecs/mpeg2_ps.mpg -f lavfi -i testsrc=s=176x120:r=25:d=1 \
  -f lavfi -i "$(codecs_tones stereo 2)" \
  -c:v mpeg2video -g 12 -bf 2 -q:v 4 -c:a ac3 -b:a 96k -f vob

# AC-3: mono (mode 1), stereo (2), three front (3), one rear channel (4 and
# 5), five channels (7) and 5.1 (7 with LFE).
make codecs/ac3_mono.ac3 -f lavfi -i "$(codecs_tones mono 1)" -c:a ac3 -b:a 64k
make codecs/ac3_stereo.ac3 -f lavfi -i "$(codecs_tones stereo 2)" -c:a ac3 -b:a 96k
make codecs/ac3_3f.ac3 -f lavfi -i "$(codecs_tones 3.0 3)" -c:a ac3 -b:a 128k
make codecs/ac3_2f1r.ac3 -f lavfi -i "$(codecs_tones "3.0(back)" 3)" -c:a ac3 -b:a 128k
make codecs/ac3_3f1r.ac3 -f lavfi -i "$(codecs_tones 4.0 4)" -c:a ac3 -b:a 128k
make codecs/ac3_50.ac3 -f lavfi -i "$(codecs_tones "5.0(side)" 5)" -c:a ac3 -b:a 320k
make codecs/ac3_51.ac3 -f lavfi -i "$(codecs_tones 5.1 6)" -c:a ac3 -b:a 192k

# DTS (the encoder is experimental): mono, stereo, 5.0, 5.1.
make codecs/dts_mono.dts -f lavfi -i "$(codecs_tones mono 1)" -c:a dca -strict -2 -b:a 256k
make codecs/dts_stereo.dts -f lavfi -i "$(codecs_tones stereo 2)" -c:a dca -strict -2 -b:a 320k
make codecs/dts_50.dts -f lavfi -i "$(codecs_tones "5.0(side)" 5)" -c:a dca -strict -2 -b:a 768k
make codecs/dts_51.dts -f lavfi -i "$(codecs_tones 5.1 6)" -c:a dca -strict -2 -b:a 768k

# Text subtitles: a SubRip file with markup, and the same cues as a raw
# text track in Matroska.
made codecs/cues.srt || printf '%s\r\n' \
  1 '00:00:00,200 --> 00:00:00,600' '<i>Hello</i> <b>there</b>' 'second line' '' \
  2 '00:00:00,700 --> 00:00:00,900' '<font color="#ff0000">Red</font> text' '' \
  > codecs/cues.srt
make codecs/cues_text.mkv -i codecs/cues.srt -c:s text
