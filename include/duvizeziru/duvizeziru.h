// Everything a host needs: include this one header.
#pragma once

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/event.h>
#include <duvizeziru/core/export.h>
#include <duvizeziru/core/file.h>
#include <duvizeziru/core/font.h>
#include <duvizeziru/core/geometry.h>
#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/log.h>
#include <duvizeziru/core/memory_pool.h>
#include <duvizeziru/core/object.h>
#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/core/semaphore.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/core/thread.h>
#include <duvizeziru/core/types.h>
#include <duvizeziru/core/ze_queue.h>
#include <duvizeziru/queue/critical_queue.h>
#include <duvizeziru/frames/picture.h>
#include <duvizeziru/frames/pix_format_info.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/frames/video_frame_queue.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/audio_frame_queue.h>
#include <duvizeziru/frames/resample_context.h>
