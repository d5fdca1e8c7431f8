/*
 * Makes small movies with known contents and measures movie files, so that tests can tell which
 * frame they were shown. Both writers paint frame i in one flat colour computed from i; a test can
 * decode a picture, sample a pixel and get the index back from the nearest colour. The Matroska
 * clip is encoded here with FFmpeg directly, while the MP4 clip goes through the platform's
 * writer. The probe reads a file with FFmpeg's demuxer, so what a writer made can be checked
 * without the platform's own reader.
 */
#pragma once

#include "foundation/URL.h"
#include "media/Asset.h"
#include "media/Mp4Writer.h"
#include "ui/Bitmap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace mediatest {

// Every frame of a fixture clip is one flat colour made from its index, so a decoded picture tells which frame it is.
inline std::array<int, 3> frameColour(int index) {
    // Neighbouring frames differ by 7, 5 and 11 in the three channels, 23 in all unless one wraps,
    // which leaves room for coding losses. Frame 0 is (24, 220, 40) and frame 1 is (31, 215, 51).
    // Green counts down, and the added 256 keeps it from going negative before the last remainder.
    // The colours repeat after 256 frames, so an index is unique within that many.
    return {(24 + 7 * index) % 256, (220 + 256 - (5 * index) % 256) % 256, (40 + 11 * index) % 256};
}

inline ui::Bitmap colourFrame(int index, int width, int height) {
    const auto colour = frameColour(index);
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = std::uint8_t(colour[0]), rgba[i + 1] = std::uint8_t(colour[1]), rgba[i + 2] = std::uint8_t(colour[2]);
        rgba[i + 3] = 255;
    }
    return *ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
}

// The index of the frame whose colour is nearest to the pixel.
inline int frameIndexOf(ui::Bitmap::Pixel pixel, int frameCount) {
    // The largest possible distance is 3 * 255 = 765, so the first candidate replaces the start
    // value. On a tie the lower index stays, and with no frames the result is -1.
    int best = -1, bestDistance = 1 << 30;
    for (int i = 0; i < frameCount; ++i) {
        const auto c = frameColour(i);
        const int distance = std::abs(c[0] - pixel.red) + std::abs(c[1] - pixel.green) + std::abs(c[2] - pixel.blue);
        if (distance < bestDistance) {
            best = i, bestDistance = distance;
        }
    }
    return best;
}

// The defaults give one second of pictures, with key frames asked for at intervals of 10, so that
// a seek can land between them.
struct ClipOptions {
    int frames = 30;
    int framesPerSecond = 30;
    int width = 64;
    int height = 48;
    int keyFrameInterval = 10;
    // Stereo 16-bit samples at 22.05 kHz, a tone.
    bool withSound = false;
    // MP4 only: shown turned clockwise by this many degrees.
    int rotationDegrees = 0;
};

// A clip in a Matroska file, its pictures as MPEG-4 Part 2.
inline void writeMatroskaClip(const std::filesystem::path& path, const ClipOptions& options) {
    // The function returns void because the fatal assertions used throughout need that. The order
    // of the steps is fixed by FFmpeg: open the encoders, copy their parameters to the streams,
    // write the header, then packets, then the trailer.
    AVFormatContext* format = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()), 0);
    const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    ASSERT_NE(mpeg4, nullptr);
    AVCodecContext* video = avcodec_alloc_context3(mpeg4);
    video->width = options.width;
    video->height = options.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so a picture's timestamp is simply its index.
    video->time_base = AVRational{1, options.framesPerSecond};
    video->framerate = AVRational{options.framesPerSecond, 1};
    video->gop_size = options.keyFrameInterval;
    // Without B-frames the packets leave the encoder in the order in which the pictures are shown.
    video->max_b_frames = 0;
    // Both flags must be set before the encoder is opened. The global header puts the codec's
    // setup data in the stream parameters, where Matroska keeps it, and not in the key frames; the
    // other flag makes the encoder use the fixed quantiser set below.
    video->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER;
    // A quantiser of 2 is close to the finest, so the flat colours stay near enough to be
    // recognised.
    video->global_quality = FF_QP2LAMBDA * 2;
    ASSERT_GE(avcodec_open2(video, mpeg4, nullptr), 0);
    AVStream* videoStream = avformat_new_stream(format, nullptr);
    // Copied after opening, because the encoder creates its setup data at that point.
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    if (options.withSound) {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        ASSERT_NE(pcm, nullptr);
        audio = avcodec_alloc_context3(pcm);
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = 22050;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->time_base = AVRational{1, audio->sample_rate};
        ASSERT_GE(avcodec_open2(audio, pcm, nullptr), 0);
        audioStream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }
    ASSERT_GE(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(format, nullptr), 0);

    AVPacket* packet = av_packet_alloc();
    // Writes out whatever packets the encoder has ready. The loop ends when the encoder wants more
    // input or, after the flush, has nothing left. Writing takes over the packet's data and leaves
    // the packet blank, so one packet serves for the whole clip.
    auto drain = [&](AVCodecContext* codec, AVStream* stream) {
        while (avcodec_receive_packet(codec, packet) == 0) {
            // Done before the rescaling, while 1 still means one picture.
            if (packet->duration == 0 && codec == video) {
                packet->duration = 1;
            }
            // Writing the header may have changed the stream's time base. With milliseconds in the
            // file, picture 15 at 30 a second goes from 15 to 500.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ASSERT_GE(av_interleaved_write_frame(format, packet), 0);
        }
    };
    AVFrame* picture = av_frame_alloc();
    picture->format = video->pix_fmt;
    picture->width = options.width;
    picture->height = options.height;
    ASSERT_GE(av_frame_get_buffer(picture, 0), 0);
    SwsContext* scaler = sws_getContext(options.width, options.height, AV_PIX_FMT_RGB24, options.width, options.height,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // At 30 pictures a second this is 22050 / 30 = 735 samples for each picture; the integer
    // division drops any remainder.
    const int samplesPerFrame = options.withSound ? audio->sample_rate / options.framesPerSecond : 0;
    std::int64_t samplePts = 0;
    for (int i = 0; i < options.frames; ++i) {
        const auto colour = frameColour(i);
        std::vector<std::uint8_t> rgb(std::size_t(options.width) * std::size_t(options.height) * 3);
        for (std::size_t p = 0; p < rgb.size(); p += 3) {
            rgb[p] = std::uint8_t(colour[0]), rgb[p + 1] = std::uint8_t(colour[1]),
            rgb[p + 2] = std::uint8_t(colour[2]);
        }
        const std::uint8_t* planes[1] = {rgb.data()};
        const int strides[1] = {options.width * 3};
        // The encoder may still hold the buffer of the picture before, so this gives the frame a
        // fresh one if it is shared.
        ASSERT_GE(av_frame_make_writable(picture), 0);
        sws_scale(scaler, planes, strides, 0, options.height, picture->data, picture->linesize);
        picture->pts = i;
        ASSERT_GE(avcodec_send_frame(video, picture), 0);
        drain(video, videoStream);
        if (audio != nullptr) {
            AVFrame* sound = av_frame_alloc();
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            sound->nb_samples = samplesPerFrame;
            ASSERT_GE(av_frame_get_buffer(sound, 0), 0);
            auto* samples = reinterpret_cast<std::int16_t*>(sound->data[0]);
            for (int n = 0; n < samplesPerFrame; ++n) {
                // The phase comes from the running sample count and not from n alone, so the 440
                // Hz tone goes on smoothly from one block to the next. The peak of 6000 is well
                // within 16 bits.
                const auto value = std::int16_t(
                    6000 * std::sin(2 * std::numbers::pi * 440 * double(samplePts + n) / audio->sample_rate));
                // Stereo samples are interleaved, left then right, and both channels carry the
                // same tone.
                samples[2 * n] = samples[2 * n + 1] = value;
            }
            sound->pts = samplePts;
            samplePts += samplesPerFrame;
            ASSERT_GE(avcodec_send_frame(audio, sound), 0);
            av_frame_free(&sound);
            drain(audio, audioStream);
        }
    }
    // A null frame tells the encoder that no more will come; packets it still holds are then
    // drained, which has to happen before the trailer is written.
    avcodec_send_frame(video, nullptr);
    drain(video, videoStream);
    if (audio != nullptr) {
        avcodec_send_frame(audio, nullptr);
        drain(audio, audioStream);
    }
    ASSERT_GE(av_write_trailer(format), 0);
    sws_freeContext(scaler);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    // With no sound the pointer is null, which this call accepts.
    avcodec_free_context(&audio);
    avio_closep(&format->pb);
    avformat_free_context(format);
}

// The same clip in an MP4 file, through the platform's own writer.
// A Matroska clip written at `path`, opened as an asset.
inline std::shared_ptr<media::Asset> matroskaAsset(const std::filesystem::path& path, const ClipOptions& options = {}) {
    writeMatroskaClip(path, options);
    return media::Asset::create(fnd::URL::fileURLWithPath(path.string()));
}

// Size, rate, frame count and rotation are taken from the options; the key frame interval and the
// sound are not used here.
inline void writeMp4Clip(const std::filesystem::path& path, const ClipOptions& options) {
    media::Mp4WriterSettings settings;
    settings.videoDimensions = {options.width, options.height};
    settings.framesPerSecond = options.framesPerSecond;
    settings.rotationDegrees = options.rotationDegrees;
    auto writer = media::Mp4Writer::create(path, settings);
    ASSERT_TRUE(writer) << writer.error().localizedDescription();
    const double frameLength = 1.0 / options.framesPerSecond;
    for (int i = 0; i < options.frames; ++i) {
        auto frame = colourFrame(i, options.width, options.height);
        // Times are in seconds and computed from the index, so rounding does not add up over the
        // clip: at 30 a second, frame 15 starts at 0.5.
        ASSERT_TRUE((*writer)->appendVideoFrame(frame, i * frameLength, frameLength));
    }
    ASSERT_TRUE((*writer)->finish());
}

// What a demuxer finds in a movie file, counted packet by packet.
struct MovieFileFacts {
    // This is the demuxer's name, which can be a list of formats, such as "matroska,webm".
    std::string container;
    AVCodecID videoCodec = AV_CODEC_ID_NONE;
    int videoWidth = 0;
    int videoHeight = 0;
    int videoFrames = 0;
    double videoSeconds = 0;
    AVCodecID audioCodec = AV_CODEC_ID_NONE;
};

// Gives no value when the file cannot be opened or its streams cannot be read. A file without
// video or sound still gives facts, with the defaults left for the missing kind.
inline std::optional<MovieFileFacts> probeMovieFile(const std::filesystem::path& path) {
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so there is nothing to close here, unlike in the
    // failure below.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    MovieFileFacts facts;
    facts.container = format->iformat->name;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return std::nullopt;
    }
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex >= 0) {
        facts.audioCodec = format->streams[audioIndex]->codecpar->codec_id;
    }
    if (videoIndex >= 0) {
        const AVStream* stream = format->streams[videoIndex];
        facts.videoCodec = stream->codecpar->codec_id;
        // The size as stored: a rotation noted in the file does not swap width and height.
        facts.videoWidth = stream->codecpar->width;
        facts.videoHeight = stream->codecpar->height;
        AVPacket* packet = av_packet_alloc();
        std::int64_t end = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == videoIndex) {
                ++facts.videoFrames;
                // Takes the latest end, since with B-frames the last packet read need not be the
                // last one shown. An unknown start time is a large negative number in FFmpeg, and
                // the inner maximum turns it into 0.
                end = std::max(end, packet->pts + packet->duration - std::max<std::int64_t>(0, stream->start_time));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // Ticks become seconds here: with a time base of 1/1000, a last packet at 967 that lasts
        // 33 gives 1000 ticks, or 1.0 s.
        facts.videoSeconds = double(end) * av_q2d(stream->time_base);
    }
    avformat_close_input(&format);
    return facts;
}

} // namespace mediatest
