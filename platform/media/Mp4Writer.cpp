/*
 * Encodes bitmaps to H.264 and mono float samples to AAC, and interleaves both into one MP4.
 * create() sets up the encoders, streams and reusable frames, and opens the file and writes its
 * header last. Each append fills a reused frame, sends it to its encoder and at once moves the
 * finished packets into the file through encode() and drain(). Samples short of a whole AAC frame
 * wait in pendingAudio until more arrive or finish() sends them. finish() must empty both encoders
 * before the trailer is written, since the trailer closes the list of packets.
 */
#include "media/Mp4Writer.h"

#include "media/PictureScaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace media {

namespace {

// Video times count in ticks of 1/90000 s, so a frame at 30 per second lasts exactly 3000 ticks
// and one at 0.5 s has pts 45000.
constexpr AVRational videoTimeBase{1, 90000};

// Turns a libav code into a media error. System errors are negated errno values, so they come back
// as small positive numbers and are attached as the underlying POSIX error. The library's own
// codes are negated four-character tags, far above 4096, and get only the text.
fnd::Error libraryError(int code, const char* what) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    auto error = AVError::make(code == AVERROR(ENOSPC) ? AVError::diskFull : AVError::unknown,
                               std::string("The movie could not be written (") + what + ": " + text + ").");
    if (code < 0 && AVUNERROR(code) > 0 && AVUNERROR(code) < 4096) {
        error = error.withUnderlying(fnd::Error("NSPOSIXErrorDomain", AVUNERROR(code)));
    }
    return error;
}

} // namespace

// Owns every libav object of the writer. create() fills it step by step, so the destructor must
// cope with a state that is only partly built, where later pointers are still null.
struct Mp4Writer::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    PictureScaler scaler;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    // The encoder may hand a packet back later than its frame was sent, so the duration waits here
    // under the frame's pts until drain() picks it up.
    std::map<std::int64_t, std::int64_t> durations; // video pts -> duration, both in the codec's time base
    // Starts at -1 so that a first frame at pts 0 counts as moving on.
    std::int64_t lastVideoPts = -1;
    // Samples not yet encoded; after a successful append fewer than one codec frame remain.
    std::vector<float> pendingAudio;
    // The pts of the next audio frame, counted in samples because the audio time base is 1/sample
    // rate.
    std::int64_t audioPts = 0;
    // Counts samples as they are accepted, including those still in pendingAudio.
    std::size_t audioAppended = 0;
    bool headerWritten = false;
    bool finished = false;

    ~State() {
        // A writer dropped before finish() still gets a trailer for the packets already in the
        // file, but its encoders are not flushed and pendingAudio is lost. Without a written
        // header there is nothing to complete, and the trailer call is not allowed.
        if (format != nullptr && headerWritten && !finished) {
            av_write_trailer(format);
        }
        // avformat_free_context does not close the file, so this comes first. After finish() pb is
        // already null and is not closed twice.
        if (format != nullptr && format->pb != nullptr) {
            avio_closep(&format->pb);
        }
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&videoFrame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
    }

    // Moves every packet the encoder has ready into the file.
    std::expected<void, fnd::Error> drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            int result = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, EOF that it is fully flushed; both end
            // the loop normally.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return {};
            }
            if (result < 0) {
                return std::unexpected(libraryError(result, "encoding"));
            }
            // The duration is set before the rescaling below because it is in the codec's time
            // base and must be converted along with pts and dts.
            if (codec == video) {
                if (auto it = durations.find(packet->pts); it != durations.end()) {
                    packet->duration = it->second;
                    durations.erase(it);
                }
            }
            // The muxer may choose another time base for the stream when the header is written, so
            // the stream's current one is read for each packet.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (result < 0) {
                return std::unexpected(libraryError(result, "writing"));
            }
        }
    }

    // Sends one frame, or null to start the final flush, after which the encoder takes no more
    // frames. Draining after each send keeps the encoder's output queue empty, so the next send is
    // not refused for want of room.
    std::expected<void, fnd::Error> encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        int result = avcodec_send_frame(codec, frame);
        if (result < 0) {
            return std::unexpected(libraryError(result, "encoding"));
        }
        return drain(codec, stream);
    }

    // Encodes the first `count` pending samples as one frame. `count` must not exceed the pending
    // samples or the codec's frame size; only the last frame of a movie may be shorter than that
    // size.
    std::expected<void, fnd::Error> encodeAudio(std::size_t count) {
        // The encoder may still hold the buffer of the previous frame, in which case this gives
        // the frame a new one. It runs before nb_samples changes, so that a new buffer has the
        // room of the earlier full frame.
        if (av_frame_make_writable(audioFrame) < 0) {
            return std::unexpected(libraryError(AVERROR(ENOMEM), "audio"));
        }
        audioFrame->nb_samples = int(count);
        auto* samples = reinterpret_cast<float*>(audioFrame->data[0]);
        std::copy_n(pendingAudio.begin(), count, samples);
        // Clears the rest of a short frame: with 1000 samples left and a frame size of 1024, the
        // last 24 floats become silence. For a full frame the range is empty.
        std::fill(samples + count, samples + audio->frame_size, 0.0f);
        pendingAudio.erase(pendingAudio.begin(), pendingAudio.begin() + std::ptrdiff_t(count));
        audioFrame->pts = audioPts;
        audioPts += std::int64_t(count);
        return encode(audio, audioStream, audioFrame);
    }
};

Mp4Writer::Mp4Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Mp4Writer::~Mp4Writer() = default;

// Any early return destroys the state, which releases whatever was built so far.
std::expected<std::unique_ptr<Mp4Writer>, fnd::Error> Mp4Writer::create(const std::filesystem::path& path,
                                                                        const Mp4WriterSettings& settings) {
    auto state = std::make_unique<State>();
    const auto file = path.string();
    int result = avformat_alloc_output_context2(&state->format, nullptr, "mp4", file.c_str());
    if (result < 0) {
        return std::unexpected(libraryError(result, "container"));
    }

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr) {
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (h264 == nullptr) {
        return std::unexpected(libraryError(AVERROR_ENCODER_NOT_FOUND, "H.264"));
    }
    state->video = avcodec_alloc_context3(h264);
    // Clearing the lowest bit makes the side even, as 4:2:0 chroma needs: 1919 becomes 1918. A
    // side of 1 would become 0, so 2 is the least.
    state->video->width = std::max(2, settings.videoDimensions.width & ~1);
    state->video->height = std::max(2, settings.videoDimensions.height & ~1);
    state->video->pix_fmt = AV_PIX_FMT_YUV420P;
    state->video->time_base = videoTimeBase;
    state->video->framerate = av_d2q(settings.framesPerSecond > 0 ? settings.framesPerSecond : 30, 100000);
    state->video->gop_size = 30;
    // Without B-frames packets leave the encoder in the order the frames are shown.
    state->video->max_b_frames = 0;
    // One thread: the writer runs on its caller's queue.
    state->video->thread_count = 1;
    av_opt_set(state->video->priv_data, "preset", "veryfast", 0);
    // MP4 keeps the codec's parameter sets in the file header instead of in the packets. The flag
    // has to be set before the encoder is opened, as that is when they are produced.
    if ((state->format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        state->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((result = avcodec_open2(state->video, h264, nullptr)) < 0) {
        return std::unexpected(libraryError(result, "H.264"));
    }
    state->videoStream = avformat_new_stream(state->format, nullptr);
    // Copied only after opening, when the context holds the parameter sets the header needs.
    avcodec_parameters_from_context(state->videoStream->codecpar, state->video);
    state->videoStream->time_base = state->video->time_base;
    // Full turns need no matrix. The matrix must be attached before the header is written, since
    // it is stored there.
    if (settings.rotationDegrees % 360 != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(state->videoStream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(std::int32_t) * 9));
        if (matrix != nullptr) {
            // This sets a clockwise turn (its reading back, av_display_rotation_get, counts counter-clockwise).
            av_display_rotation_set(matrix, double(settings.rotationDegrees));
        }
    }

    if (settings.audioSampleRate) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (aac == nullptr) {
            return std::unexpected(libraryError(AVERROR_ENCODER_NOT_FOUND, "AAC"));
        }
        state->audio = avcodec_alloc_context3(aac);
        // Planar float: with one channel all samples lie in data[0], where encodeAudio() copies
        // them.
        state->audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        state->audio->sample_rate = *settings.audioSampleRate;
        av_channel_layout_default(&state->audio->ch_layout, 1);
        state->audio->bit_rate = 64000;
        state->audio->time_base = AVRational{1, *settings.audioSampleRate};
        if ((state->format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            state->audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if ((result = avcodec_open2(state->audio, aac, nullptr)) < 0) {
            return std::unexpected(libraryError(result, "AAC"));
        }
        state->audioStream = avformat_new_stream(state->format, nullptr);
        avcodec_parameters_from_context(state->audioStream->codecpar, state->audio);
        state->audioStream->time_base = state->audio->time_base;
        state->audioFrame = av_frame_alloc();
        state->audioFrame->format = state->audio->sample_fmt;
        state->audioFrame->sample_rate = state->audio->sample_rate;
        av_channel_layout_copy(&state->audioFrame->ch_layout, &state->audio->ch_layout);
        // The codec sets frame_size when it is opened, so the frame can be allocated only now.
        state->audioFrame->nb_samples = state->audio->frame_size;
        if ((result = av_frame_get_buffer(state->audioFrame, 0)) < 0) {
            return std::unexpected(libraryError(result, "audio"));
        }
    }

    state->videoFrame = av_frame_alloc();
    state->videoFrame->format = state->video->pix_fmt;
    state->videoFrame->width = state->video->width;
    state->videoFrame->height = state->video->height;
    if ((result = av_frame_get_buffer(state->videoFrame, 0)) < 0) {
        return std::unexpected(libraryError(result, "video"));
    }
    state->packet = av_packet_alloc();

    // The file is created only once the encoders and frames are ready, so a failure before this
    // point leaves the path untouched.
    if ((result = avio_open(&state->format->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) {
        return std::unexpected(libraryError(result, "opening the file"));
    }
    if ((result = avformat_write_header(state->format, nullptr)) < 0) {
        return std::unexpected(libraryError(result, "header"));
    }
    // Set only after success, because the destructor takes it as permission to write a trailer.
    state->headerWritten = true;
    return std::unique_ptr<Mp4Writer>(new Mp4Writer(std::move(state)));
}

std::expected<void, fnd::Error> Mp4Writer::appendVideoFrame(const ui::Bitmap& frame, double time, double duration) {
    auto& s = *state_;
    if (s.finished) {
        return std::unexpected(AVError::make(AVError::unknown, "The movie is already finished."));
    }
    std::int64_t pts = std::llround(time * videoTimeBase.den);
    // The encoder needs strictly rising pts. A frame that rounds to the same tick as the last one,
    // goes back, or lies before 0 is dropped and reported as success.
    if (pts <= s.lastVideoPts) {
        return {}; // frames must move on
    }
    // cairo keeps pixels as native-endian 32-bit words: BGRA bytes here.
    const std::uint8_t* pixels = cairo_image_surface_get_data(frame.surface());
    // The encoder may still refer to the last picture, so the frame is made writable before the
    // scaler overwrites it. The scaler also brings the bitmap to the movie's size.
    if (pixels == nullptr || av_frame_make_writable(s.videoFrame) < 0 ||
        !s.scaler.fromBGRA(pixels, frame.width(), frame.height(), cairo_image_surface_get_stride(frame.surface()),
                           *s.videoFrame)) {
        return std::unexpected(AVError::make(AVError::unknown, "The frame could not be converted."));
    }
    s.videoFrame->pts = pts;
    // At least one tick, so a zero or negative duration still gives the packet a positive length.
    // A thirtieth of a second becomes 3000.
    s.durations[pts] = std::max<std::int64_t>(1, std::llround(duration * videoTimeBase.den));
    s.lastVideoPts = pts;
    return s.encode(s.video, s.videoStream, s.videoFrame);
}

std::expected<void, fnd::Error> Mp4Writer::appendAudioSamples(const std::vector<float>& samples) {
    auto& s = *state_;
    // Without an audio track, or after finish(), samples are ignored without an error and not
    // counted.
    if (s.audio == nullptr || s.finished) {
        return {};
    }
    s.pendingAudio.insert(s.pendingAudio.end(), samples.begin(), samples.end());
    s.audioAppended += samples.size();
    // Encodes whole frames only: with a frame size of 1024, 3000 samples give two frames and leave
    // 952 pending.
    while (s.pendingAudio.size() >= std::size_t(s.audio->frame_size)) {
        if (auto done = s.encodeAudio(std::size_t(s.audio->frame_size)); !done) {
            return done;
        }
    }
    return {};
}

std::size_t Mp4Writer::audioSamplesAppended() const {
    return state_->audioAppended;
}

// Calling it again after it has finished does nothing and succeeds. If flushing fails, `finished`
// stays false and the destructor writes the trailer instead.
std::expected<void, fnd::Error> Mp4Writer::finish() {
    auto& s = *state_;
    if (s.finished) {
        return {};
    }
    if (auto done = s.encode(s.video, s.videoStream, nullptr); !done) {
        return done;
    }
    if (s.audio != nullptr) {
        // The remainder goes out as a short frame before the null frame, since the encoder accepts
        // no samples after that.
        if (!s.pendingAudio.empty()) {
            if (auto done = s.encodeAudio(s.pendingAudio.size()); !done) {
                return done;
            }
        }
        if (auto done = s.encode(s.audio, s.audioStream, nullptr); !done) {
            return done;
        }
    }
    // Set before the trailer is written, so the destructor does not write a second one even if
    // this one fails.
    s.finished = true;
    int result = av_write_trailer(s.format);
    // The file is closed even when the trailer failed. Closing also writes out buffered bytes and
    // can fail by itself; the trailer's error is reported first.
    int closed = avio_closep(&s.format->pb);
    if (result < 0 || closed < 0) {
        return std::unexpected(libraryError(result < 0 ? result : closed, "closing the file"));
    }
    return {};
}

} // namespace media
