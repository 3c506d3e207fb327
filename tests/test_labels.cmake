# Read by ctest once every suite's discovered tests are known (their names
# exist only after the build): gives each test its labels and its time limit,
# ZE_TEST_TIMEOUT unless it is slow. The limit also reaches the test program
# as ZE_TEST_TIME_LIMIT (support/test_deadline.h). ZE_TEST_LISTS names the
# variables that hold each suite's tests.
#
#   threaded  drives the library's own threads; CI runs these under TSan
#   e2e       runs the converter program or a whole conversion
#   slow      takes many seconds even alone; has a longer limit of its own
#
# `./scripts/test.sh --label L` runs one set (ctest -L).

# A suite that drives the decoding threads says so in its name.
set(ze_threaded_pattern "Threaded")

# Suites whose every test runs the converter or a whole conversion.
set(ze_e2e_targets tools_tests packaging_tests)
# Suites of other folders that do.
set(ze_e2e_pattern
  "^([A-Za-z]+/)?(ConversionJob|ConversionC|AddressCap|FullDisk|ConversionMemory|DpgInput|DpgRates)\\.|CorpusFile\\.Converts")

# The tests that need more than the default limit, with theirs in seconds:
# twice the longest run seen under AddressSanitizer and UBSan with the suite
# running in parallel on a loaded machine.
set(ze_slow_tests
  ConverterLimits.StopWhileRepeatingTheLastPicture                       280
  ConverterQuality.H264ReachesItsBitrateByNameAndFromItsBlob             260
  ConverterQuality.MpegProfilesKeepTheFfmpegCliDetailAtTheirBitrate       200
  ConverterSeek.SnapshotAtATimeIsThePictureShownThenEveryRun             230
  ConverterSubtitles.BurntDvdSubtitlesMatchTheCliOverlay                 230
  ConverterSubtitles.BurntDvdSubtitleGivesWayToTheNextOne                210
  ConverterCodecs.SpeedChoosesTheEncodersPreset                          170
  ConverterTextSubtitles.StyledAssMatchesTheCliSubtitlesFilter           170
  ConverterQuality.ConstantQualitySizeFollowsTheCrf                      160
  Sizes/VideoThreadBudgetOnFile.DecodesWithTheThreadsThatFit/16000x16000 170
  ConverterCodecs.ModernProfilesWriteTheirCodecsByNameAndFromTheirBlobs  100
  Converter.InterruptFinishesAPlayableFile                               100
  ConverterTextSubtitles.DamagedTracksDrawWhatIsSound                    100
  ConverterAudio.SurroundKeepsEachChannelInItsPlace                      100
  ConverterLimits.StoppedBatchStartsNoNewJob                             90
  Kinds/OneKindHostThreaded.KeepsEveryPacketQueueWithinItsBound/video    90
  Kinds/OneKindHostThreaded.KeepsEveryPacketQueueWithinItsBound/audio    70
  ConverterAudio.TakesTheDefaultTrackElseTheFirstWithSound               70
  ConverterCodecs.TenBitSourceKeepsItsDepthWhereTheCodecHasIt            70
  ConverterQuality.QualityLevelsChooseTheCrfInConstantMode               70
  Converter.BurntSubtitlesShowInTheBottomBand                            70
  ConverterCopy.CopyAutoCopiesWhatNoOptionChanges                        70
  ConverterCodecs.ConstantQualitySizeFollowsTheCrf                       70
  ConverterConventions.TermFinishesAPlayableFileAndExits143              70
  AddressCap.ConverterWithoutMemoryEndsWithAnAnswer                      70
  SlowVideoHostThreaded.GetsEveryPictureOfALargePictureFile              70
)

foreach(ze_list IN LISTS ZE_TEST_LISTS)
  string(REGEX REPLACE "_TESTS$" "" ze_target "${ze_list}")
  foreach(ze_test IN LISTS ${ze_list})
    set(ze_labels "")
    if(ze_test MATCHES "${ze_threaded_pattern}")
      list(APPEND ze_labels threaded)
    endif()
    list(FIND ze_e2e_targets "${ze_target}" ze_at)
    if(ze_at GREATER -1 OR ze_test MATCHES "${ze_e2e_pattern}")
      list(APPEND ze_labels e2e)
    endif()
    set(ze_limit ${ZE_TEST_TIMEOUT})
    list(FIND ze_slow_tests "${ze_test}" ze_at)
    if(ze_at GREATER -1)
      math(EXPR ze_at "${ze_at} + 1")
      list(GET ze_slow_tests ${ze_at} ze_limit)
      list(APPEND ze_labels slow)
    endif()
    set_tests_properties("${ze_test}" PROPERTIES LABELS "${ze_labels}" TIMEOUT ${ze_limit}
      ENVIRONMENT ZE_TEST_TIME_LIMIT=${ze_limit})
  endforeach()
endforeach()
