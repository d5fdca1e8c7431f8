/*
 * Reads movie files through FFmpeg: it lists the tracks, finds the picture shown at a given time,
 * and can push all pictures and sound to a sink. open fills a State that pictureAt and readAll
 * share, including the file position, the packet, the frame and the video decoder, so calls on one
 * reader must not overlap. Decoders are opened when first needed. pictureAt keeps its last
 * pictures so that nearby later times need no seek, while readAll goes back to the start if the
 * reader was used before.
 */
#include "media/MovieReader.h"

#include "media/PictureScaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libswresample/swresample.h>
}

#include <cairo.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace media {

namespace {

// Containers of movies and sound. Everything else the library could open (playlists, text shown as pictures,
// concatenation scripts that name other files) is refused.
constexpr const char* movieFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,mp3,wav,aac,ogg,flac";

// Beyond this, a later picture is found by seeking rather than by decoding on.
constexpr double readOnLimitSeconds = 2.0;

// FFmpeg reports failures as negative numbers, and only those add the library's text; callers pass
// 0 when the failure is not the library's.
fnd::Error movieReadError(long code, int result, const std::string& what) {
    std::string text;
    if (result < 0) {
        char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, buffer, sizeof buffer);
        text = std::string(" (") + buffer + ")";
    }
    return AVError::make(code, "The movie could not be read: " + what + text + ".");
}

// Keeps the time as an exact fraction: 2 ticks of a 1001/30000 base become 2002/30000 of a second.
Time movieTimeOf(std::int64_t ticks, AVRational base) {
    return Time::make(ticks * base.num, base.den);
}

int movieRotationOf(const AVStream* stream) {
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix == nullptr) {
        return 0;
    }
    // FFmpeg gives the angle counter-clockwise, and not a number for a matrix that has no angle,
    // which would make the rounding below meaningless.
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise)) {
        return 0;
    }
    // Negated to count clockwise and brought into 0 to 359: a matrix angle of 90 gives -90, then
    // 270, and one of -90 gives 90. The second remainder turns 360 back into 0.
    return ((int(std::lround(-counterClockwise)) % 360) + 360) % 360;
}

struct DecodedMoviePicture {
    // In ticks of the stream and including its start offset, which is subtracted only when a time
    // is handed out.
    std::int64_t pts;
    ui::Bitmap bitmap;
};

} // namespace

struct MovieReader::State {
    AVFormatContext* format = nullptr;
    std::vector<MovieTrack> tracks;
    // The longest valid track duration; it stays invalid if no track has one.
    Time duration = Time::invalid();
    int videoIndex = -1;
    int audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    PictureScaler scaler;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Where picture lookups stand: the last picture at or before the time asked for, the one after it.
    std::optional<DecodedMoviePicture> current;
    std::optional<DecodedMoviePicture> lookahead;
    // Once set, the decoder is drained and gives no more until it is flushed, so whatever clears
    // this must also flush.
    bool videoEnded = false;
    // Set once pictureAt or readAll may have moved the file position; it tells readAll to go back
    // to the start first.
    bool touched = false;

    // These calls accept null and free what is there, so a State left half built by a failed open
    // is released the same way.
    ~State() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        swr_free(&resampler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avformat_close_input(&format);
    }

    // Needs videoIndex to be 0 or more; callers check it or call openVideo first.
    AVStream* videoStream() const { return format->streams[videoIndex]; }

    // Streams may start at a tick other than 0; times are given relative to this value, which is 0
    // if the file does not say.
    std::int64_t startOf(const AVStream* stream) const {
        return stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    }

    // The caller owns the returned context and stores it in the State, whose destructor frees it;
    // on failure it is freed here.
    std::expected<AVCodecContext*, fnd::Error> openDecoder(int index) {
        const AVStream* stream = format->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr) {
            return std::unexpected(movieReadError(AVError::decodeFailed, 0, "no decoder for its codec"));
        }
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (context == nullptr) {
            return std::unexpected(movieReadError(AVError::outOfMemory, AVERROR(ENOMEM), "decoder"));
        }
        int result = avcodec_parameters_to_context(context, stream->codecpar);
        // Tells the decoder the unit of the packets' timestamps, which the codec parameters do not
        // carry.
        context->pkt_timebase = stream->time_base;
        // One thread: readers already run on a worker of their own.
        context->thread_count = 1;
        if (result < 0 || (result = avcodec_open2(context, codec, nullptr)) < 0) {
            avcodec_free_context(&context);
            return std::unexpected(movieReadError(AVError::decodeFailed, result, "decoder"));
        }
        return context;
    }

    // Keeps a decoder that is already open, so each method can call this before it reads.
    std::expected<void, fnd::Error> openVideo() {
        if (video != nullptr) {
            return {};
        }
        if (videoIndex < 0) {
            return std::unexpected(movieReadError(AVError::decodeFailed, 0, "the file has no pictures"));
        }
        auto opened = openDecoder(videoIndex);
        if (!opened) {
            return std::unexpected(opened.error());
        }
        video = *opened;
        return {};
    }

    // The decoded frame as an opaque cairo raster (native-endian 32-bit words: B, G, R, unused bytes here).
    std::expected<ui::Bitmap, fnd::Error> bitmapOf(const AVFrame* decoded) {
        // Cairo returns a surface in an error state rather than null, hence the status check.
        // Pixels written directly must lie between a flush and mark_dirty, or cairo may work from
        // stale contents.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, decoded->width, decoded->height);
        cairo_surface_flush(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
            !scaler.toBGRX(*decoded, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface))) {
            cairo_surface_destroy(surface);
            return std::unexpected(movieReadError(AVError::decodeFailed, 0, "a picture could not be converted"));
        }
        cairo_surface_mark_dirty(surface);
        auto bitmap = ui::Bitmap::adopt(surface);
        if (!bitmap) {
            return std::unexpected(movieReadError(AVError::decodeFailed, 0, "a picture could not be converted"));
        }
        return *bitmap;
    }

    // Hands packets of the stream to its decoder until it has a frame; false at the end of the stream.
    std::expected<bool, fnd::Error> receive(AVCodecContext* decoder, int index) {
        // The decoder is asked before the file is read, because one packet may yield several
        // frames and some come out late. The caller finds the result in the shared frame and must
        // take it before the next call.
        for (;;) {
            int result = avcodec_receive_frame(decoder, frame);
            if (result == 0) {
                return true;
            }
            if (result == AVERROR_EOF) {
                return false;
            }
            if (result != AVERROR(EAGAIN)) {
                return std::unexpected(movieReadError(AVError::decodeFailed, result, "decoding"));
            }
            result = av_read_frame(format, packet);
            if (result == AVERROR_EOF) {
                // A null packet starts draining: the next rounds return the frames the decoder
                // still holds, and then its end.
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (result < 0) {
                return std::unexpected(movieReadError(AVError::decodeFailed, result, "reading"));
            }
            // Packets of other streams are passed over, so after picture lookups the sound between
            // is already behind the file position.
            if (packet->stream_index == index) {
                // A damaged packet costs its picture, not the read.
                avcodec_send_packet(decoder, packet);
            }
            av_packet_unref(packet);
        }
    }

    std::expected<std::optional<DecodedMoviePicture>, fnd::Error> nextPicture() {
        auto received = receive(video, videoIndex);
        if (!received) {
            return std::unexpected(received.error());
        }
        if (!*received) {
            return std::nullopt;
        }
        std::int64_t pts = frame->best_effort_timestamp;
        // A picture without a timestamp is placed one tick after the current one, so that order is
        // kept, or at the stream's start if it is the first.
        if (pts == AV_NOPTS_VALUE) {
            pts = current ? current->pts + 1 : startOf(videoStream());
        }
        // The pixels are converted into a surface of their own before the frame is released, so
        // the result does not depend on the decoder's buffers.
        auto bitmap = bitmapOf(frame);
        av_frame_unref(frame);
        if (!bitmap) {
            return std::unexpected(bitmap.error());
        }
        return DecodedMoviePicture{pts, std::move(*bitmap)};
    }

    void seekVideo(std::int64_t target) {
        // Lands on a key frame at or before the target, since later pictures are decoded from it.
        // If that fails, reading restarts from the beginning of the stream.
        if (av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD) < 0) {
            av_seek_frame(format, videoIndex, startOf(videoStream()), AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        }
        // Without the flush, the decoder would mix references from the old position into the new
        // pictures, and a drained one would give nothing.
        avcodec_flush_buffers(video);
        current.reset();
        lookahead.reset();
        videoEnded = false;
    }
};

MovieReader::MovieReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

MovieReader::~MovieReader() = default;

std::expected<std::unique_ptr<MovieReader>, fnd::Error> MovieReader::open(const std::filesystem::path& path) {
    auto state = std::make_unique<State>();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", movieFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The protocol prefix keeps a colon in the path from naming another protocol.
    const std::string location = "file:" + path.string();
    int result = avformat_open_input(&state->format, location.c_str(), nullptr, &options);
    // The library leaves options it did not use in the dictionary, so it is freed whether or not
    // opening worked.
    av_dict_free(&options);
    if (result < 0) {
        return std::unexpected(movieReadError(AVError::fileFormatNotRecognized, result, "not a movie file"));
    }
    // Some containers have no complete header; this reads a little ahead to fill in sizes, rates
    // and durations used below.
    if ((result = avformat_find_stream_info(state->format, nullptr)) < 0) {
        return std::unexpected(movieReadError(AVError::fileFormatNotRecognized, result, "no streams found"));
    }
    const AVFormatContext* format = state->format;
    std::optional<double> longest;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const auto type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
            continue; // cover art, not a video
        }
        MovieTrack track;
        // The stream index plus one, so numbers start at 1 and keep gaps for skipped streams;
        // readAll relies on this to find its track.
        track.trackID = int(i) + 1;
        track.mediaType = type == AVMEDIA_TYPE_VIDEO ? MediaType::video : MediaType::audio;
        // A track without a decoder is still listed, but it is not chosen for reading.
        track.decodable = avcodec_find_decoder(stream->codecpar->codec_id) != nullptr;
        if (stream->duration != AV_NOPTS_VALUE) {
            track.duration = movieTimeOf(stream->duration, stream->time_base);
        } else if (format->duration != AV_NOPTS_VALUE) {
            // The container's duration is in microseconds and is converted to the stream's ticks:
            // 2500000 becomes 225000 at a base of 1/90000.
            track.duration = movieTimeOf(av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, stream->time_base),
                                         stream->time_base);
        }
        if (track.mediaType == MediaType::video) {
            track.dimensions = {stream->codecpar->width, stream->codecpar->height};
            // The average rate is preferred and the library's base rate is the fallback; 0 means
            // that neither is known.
            const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            track.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
            track.rotationDegrees = movieRotationOf(stream);
            // The first decodable stream of each kind is the one read; later ones only appear in
            // the list.
            if (state->videoIndex < 0 && track.decodable) {
                state->videoIndex = int(i);
            }
        } else if (state->audioIndex < 0 && track.decodable) {
            state->audioIndex = int(i);
        }
        if (track.duration.isValid() && (!longest || track.duration.seconds() > *longest)) {
            longest = track.duration.seconds();
            state->duration = track.duration;
        }
        state->tracks.push_back(track);
    }
    // A file whose tracks all lack decoders still opens; pictureAt then fails because no video
    // stream was chosen.
    if (state->tracks.empty()) {
        return std::unexpected(movieReadError(AVError::fileFormatNotRecognized, 0, "it holds no pictures or sound"));
    }
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (state->packet == nullptr || state->frame == nullptr) {
        return std::unexpected(movieReadError(AVError::outOfMemory, AVERROR(ENOMEM), "buffers"));
    }
    return std::unique_ptr<MovieReader>(new MovieReader(std::move(state)));
}

const std::vector<MovieTrack>& MovieReader::tracks() const {
    return state_->tracks;
}

Time MovieReader::duration() const {
    return state_->duration;
}

// Returns the last picture at or before the time, or the first decoded one if none is that early.
// It reads one picture past the time to be sure, and keeps that one for the next call.
std::expected<MoviePicture, fnd::Error> MovieReader::pictureAt(Time time) {
    auto& s = *state_;
    if (auto opened = s.openVideo(); !opened) {
        return std::unexpected(opened.error());
    }
    s.touched = true;
    const AVStream* stream = s.videoStream();
    const AVRational base = stream->time_base;
    const std::int64_t start = s.startOf(stream);
    std::int64_t target = start;
    // An invalid, zero or negative time means the start. A time of 3/2 seconds at a base of
    // 1/90000 adds 135000 ticks.
    if (time.isValid() && time.value > 0) {
        // Seconds as ticks of the stream, rounded to the nearest.
        target += av_rescale(time.value, base.den, std::int64_t(time.timescale) * base.num);
    }
    // Decoding on works only forwards. From a picture at 0, a target 1.5 seconds on is read up to,
    // while one 3 seconds on is sought. After the end, current is the last picture and answers any
    // later time without a seek.
    const bool readOn = s.current && s.current->pts <= target &&
                        (s.videoEnded || double(target - s.current->pts) * av_q2d(base) < readOnLimitSeconds);
    if (!readOn) {
        s.seekVideo(target);
    }
    for (;;) {
        if (s.lookahead) {
            // With pictures at 0, 3000 and 6000 and a target of 4000, current moves to 3000 and
            // the loop stops as 6000 lies beyond. Without a current picture, the lookahead is
            // taken even if it is late, so a time before the first picture still gets one.
            if (s.lookahead->pts > target && s.current) {
                break;
            }
            s.current = std::move(s.lookahead);
            s.lookahead.reset();
        }
        if (s.videoEnded) {
            break;
        }
        auto next = s.nextPicture();
        if (!next) {
            return std::unexpected(next.error());
        }
        if (!*next) {
            s.videoEnded = true;
            break;
        }
        s.lookahead = std::move(*next);
    }
    if (!s.current) {
        return std::unexpected(movieReadError(AVError::decodeFailed, 0, "no picture could be decoded"));
    }
    // The time is the found picture's own, not the one asked for.
    return MoviePicture{s.current->bitmap, movieTimeOf(s.current->pts - start, base)};
}

// Reads the file once from the start and hands pictures and mono float samples to the sink as they
// are decoded. An error returned by the sink ends the read and is passed on.
std::expected<void, fnd::Error> MovieReader::readAll(const MovieSink& sink, int audioSampleRate) {
    auto& s = *state_;
    if (s.touched) {
        // Stream -1 means the whole file, and the target is then in the library's microsecond
        // units, as is the container's start time.
        av_seek_frame(s.format, -1, s.format->start_time == AV_NOPTS_VALUE ? 0 : s.format->start_time,
                      AVSEEK_FLAG_BACKWARD);
        if (s.video != nullptr) {
            avcodec_flush_buffers(s.video);
        }
        // The remembered pictures no longer match the file position; with current empty, the next
        // pictureAt has to seek.
        s.current.reset();
        s.lookahead.reset();
        s.videoEnded = false;
    }
    s.touched = true;
    if (s.videoIndex >= 0 && sink.video) {
        if (auto opened = s.openVideo(); !opened) {
            return opened;
        }
    }
    if (s.audioIndex >= 0 && sink.audio && s.audio == nullptr) {
        auto opened = s.openDecoder(s.audioIndex);
        if (!opened) {
            return std::unexpected(opened.error());
        }
        s.audio = *opened;
        AVChannelLayout input{};
        // The resampler needs a definite layout to mix down to one channel, so a stream that gives
        // only a channel count gets the default layout for that count, with at least one channel.
        if (s.audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || s.audio->ch_layout.nb_channels == 0) {
            av_channel_layout_default(&input, std::max(1, s.audio->ch_layout.nb_channels));
        } else {
            av_channel_layout_copy(&input, &s.audio->ch_layout);
        }
        AVChannelLayout mono{};
        av_channel_layout_default(&mono, 1);
        int result = swr_alloc_set_opts2(&s.resampler, &mono, AV_SAMPLE_FMT_FLT, audioSampleRate, &input,
                                         s.audio->sample_fmt, s.audio->sample_rate, 0, nullptr);
        // A copied layout may own memory; the resampler has its own copy by now.
        av_channel_layout_uninit(&input);
        if (result < 0 || (result = swr_init(s.resampler)) < 0) {
            return std::unexpected(movieReadError(AVError::decodeFailed, result, "the sound could not be converted"));
        }
    }

    const AVStream* videoStream = s.videoIndex >= 0 ? s.videoStream() : nullptr;
    const double videoBase = videoStream != nullptr ? av_q2d(videoStream->time_base) : 0;
    const std::int64_t videoStart = videoStream != nullptr ? s.startOf(videoStream) : 0;
    double frameRate = 0;
    for (const auto& track : s.tracks) {
        if (track.mediaType == MediaType::video && track.trackID == s.videoIndex + 1) {
            frameRate = track.frameRate;
        }
    }
    // A frame is written once the next one shows how long it lasts.
    struct Pending {
        ui::Bitmap bitmap;
        double time;
        // The frame's own estimate, used for the last frame and to place a following frame that
        // has no timestamp.
        double duration;
    };
    std::optional<Pending> pending;

    // Takes all frames the decoder has ready. Needing more input and reaching the end are both
    // normal returns.
    auto takeVideo = [&]() -> std::expected<void, fnd::Error> {
        for (;;) {
            int result = avcodec_receive_frame(s.video, s.frame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return {};
            }
            if (result < 0) {
                return std::unexpected(movieReadError(AVError::decodeFailed, result, "decoding"));
            }
            std::int64_t pts = s.frame->best_effort_timestamp;
            // A frame without a timestamp follows directly on the pending one, or starts at 0 if
            // there is none.
            const double time = pts == AV_NOPTS_VALUE ? (pending ? pending->time + pending->duration : 0)
                                                      : double(pts - videoStart) * videoBase;
            // Taken from the packet if it says, then from the track's rate, and otherwise assumed
            // to be 1/30 of a second.
            const double ownDuration = s.frame->pkt_duration > 0 ? double(s.frame->pkt_duration) * videoBase
                                       : frameRate > 0           ? 1.0 / frameRate
                                                                 : 1.0 / 30;
            auto bitmap = s.bitmapOf(s.frame);
            av_frame_unref(s.frame);
            if (!bitmap) {
                return std::unexpected(bitmap.error());
            }
            // A frame at or before the pending one's time is dropped, since writing the pending
            // one would otherwise need a duration of zero or less.
            if (pending && time <= pending->time) {
                continue; // frames must move on
            }
            if (pending) {
                // The duration is the real gap to the next frame: with frames at 0.00 and 0.05 the
                // first lasts 0.05, even if its own estimate was 0.04.
                if (auto written = sink.video(pending->bitmap, pending->time, time - pending->time); !written) {
                    return written;
                }
            }
            pending = Pending{std::move(*bitmap), time, ownDuration};
        }
    };
    // Without flush, each decoded frame goes through the resampler until the decoder wants more.
    // With flush, the decoder is left alone and a single call without input gets out what the
    // resampler still holds.
    auto takeAudio = [&](bool flush) -> std::expected<void, fnd::Error> {
        for (;;) {
            const std::uint8_t** input = nullptr;
            int count = 0;
            if (!flush) {
                int result = avcodec_receive_frame(s.audio, s.frame);
                if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                    return {};
                }
                if (result < 0) {
                    return std::unexpected(movieReadError(AVError::decodeFailed, result, "decoding the sound"));
                }
                input = const_cast<const std::uint8_t**>(s.frame->extended_data);
                count = s.frame->nb_samples;
            }
            // An upper bound that includes samples held back earlier, so the buffer is cut to the
            // number made. 1024 samples going from 48000 to 16000 a second give about 342.
            const int room = swr_get_out_samples(s.resampler, count);
            std::vector<float> samples(std::size_t(std::max(room, 0)));
            auto* output = reinterpret_cast<std::uint8_t*>(samples.data());
            const int made = room > 0 ? swr_convert(s.resampler, &output, room, input, count) : 0;
            // Released only after the conversion, because input points into the frame's data.
            if (!flush) {
                av_frame_unref(s.frame);
            }
            if (made < 0) {
                return std::unexpected(movieReadError(AVError::decodeFailed, made, "converting the sound"));
            }
            samples.resize(std::size_t(made));
            if (!samples.empty()) {
                if (auto written = sink.audio(samples); !written) {
                    return written;
                }
            }
            if (flush) {
                return {};
            }
        }
    };

    for (;;) {
        // Asked before each packet. Stopping counts as success, and the pending picture and any
        // samples held back are not delivered.
        if (sink.shouldStop && sink.shouldStop()) {
            return {};
        }
        int result = av_read_frame(s.format, s.packet);
        if (result == AVERROR_EOF) {
            break;
        }
        if (result < 0) {
            return std::unexpected(movieReadError(AVError::decodeFailed, result, "reading"));
        }
        std::expected<void, fnd::Error> taken;
        if (s.video != nullptr && sink.video && s.packet->stream_index == s.videoIndex) {
            // The result is ignored so that a damaged packet does not end the read. The decoder
            // was emptied after the previous packet, so it has room for this one.
            avcodec_send_packet(s.video, s.packet);
            taken = takeVideo();
        } else if (s.audio != nullptr && s.packet->stream_index == s.audioIndex) {
            avcodec_send_packet(s.audio, s.packet);
            taken = takeAudio(false);
        }
        // Comes before the error check so that the packet is released on both paths.
        av_packet_unref(s.packet);
        if (!taken) {
            return taken;
        }
    }
    // The null packet brings out frames the decoder held back. The last picture has no successor
    // to measure against, so it is written with its own duration.
    if (s.video != nullptr && sink.video) {
        avcodec_send_packet(s.video, nullptr);
        if (auto taken = takeVideo(); !taken) {
            return taken;
        }
        if (pending) {
            if (auto written = sink.video(pending->bitmap, pending->time, pending->duration); !written) {
                return written;
            }
        }
    }
    if (s.audio != nullptr) {
        // The decoder is drained before the resampler is flushed, because its last frames still
        // have to pass through the resampler.
        avcodec_send_packet(s.audio, nullptr);
        if (auto taken = takeAudio(false); !taken) {
            return taken;
        }
        return takeAudio(true);
    }
    return {};
}

} // namespace media
