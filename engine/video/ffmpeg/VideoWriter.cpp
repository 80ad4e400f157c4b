/*
 * Encodes RGBA pictures and stores them in an MP4 file. The constructor sets up encoder, frame,
 * scaler and file, in that order, and writes the header. Write converts a picture into the one
 * reused frame, numbers it and sends it to the encoder, and Drain moves the finished packets into
 * the file. Finish flushes the encoder, drains it once more, then writes the trailer and closes
 * the file; the destructor does this if nobody has.
 */
#include "engine/video/ffmpeg/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <stdexcept>

#include "engine/DebugLog.h"

namespace Tessel {

void VideoWriter::Throw(const std::string& what, int code) const {
    throw std::runtime_error("Cannot write the video " + file_ + ": " + what +
                             (code != 0 ? " (" + detail::FfmpegErrorText(code) + ")" : ""));
}

VideoWriter::VideoWriter(const std::filesystem::path& file, int width, int height, int frameRate, int quality)
    : file_(file.string()), width_(width), height_(height) {
    // YUV 4:2:0 stores one colour sample for each 2 x 2 pixels, hence the even sides.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0)
        throw std::invalid_argument("A video needs an even, positive size, not " + std::to_string(width) +
                                    " x " + std::to_string(height));
    if (frameRate < 1) throw std::invalid_argument("A video needs a frame rate of 1 or more");
    if (quality < 2 || quality > 31)
        throw std::invalid_argument("A video's quality runs from 2 to 31, not " + std::to_string(quality));

    AVFormatContext* format = nullptr;
    if (int r = avformat_alloc_output_context2(&format, nullptr, "mp4", file_.c_str()); r < 0)
        Throw("no MP4 writer", r);
    format_.reset(format);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder) Throw("no MPEG-4 video encoder");
    stream_ = avformat_new_stream(format_.get(), nullptr);
    codec_.reset(avcodec_alloc_context3(encoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!stream_ || !codec_ || !frame_ || !packet_) Throw("out of memory");

    codec_->width = width;
    codec_->height = height;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so a frame's number serves as its timestamp: at 10 a second, frame 12
    // starts at 1.2 s.
    codec_->time_base = AVRational{1, frameRate};
    codec_->framerate = AVRational{frameRate, 1};
    codec_->gop_size = frameRate;
    codec_->thread_count = 1;
    codec_->flags |= AV_CODEC_FLAG_QSCALE;
    // Fixes the quantiser in place of a bit rate, in the library's lambda units of 118 a step:
    // quality 6 becomes 708.
    codec_->global_quality = FF_QP2LAMBDA * quality;
    // Such containers keep the codec's headers once for the whole stream. The flag must be set
    // before the encoder opens, as that is when the headers are made.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int r = avcodec_open2(codec_.get(), encoder, nullptr); r < 0)
        Throw("the encoder cannot be opened", r);
    if (int r = avcodec_parameters_from_context(stream_->codecpar, codec_.get()); r < 0)
        Throw("the stream cannot be described", r);
    // A wish only: avformat_write_header may pick another time base, which is why Drain rescales.
    stream_->time_base = codec_->time_base;

    frame_->format = codec_->pix_fmt;
    frame_->width = width;
    frame_->height = height;
    if (int r = av_frame_get_buffer(frame_.get(), 0); r < 0) Throw("out of memory", r);
    scaler_.reset(sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) Throw("no RGBA to YUV conversion");

    // Opened after all other set-up, so a bad argument or missing encoder neither creates a file
    // nor empties an existing one.
    if (int r = avio_open(&format_->pb, file_.c_str(), AVIO_FLAG_WRITE); r < 0)
        Throw("the file cannot be created", r);
    if (int r = avformat_write_header(format_.get(), nullptr); r < 0)
        Throw("the header cannot be written", r);
}

VideoWriter::~VideoWriter() {
    if (finished_) return;
    // An exception leaving a destructor would end the program, so it is logged here.
    try {
        Finish();
    } catch (const std::exception& error) {
        Debug::LogError(error.what());
    }
}

void VideoWriter::Write(const RenderTexture& picture) {
    if (picture.width() != width_ || picture.height() != height_)
        throw std::invalid_argument("A picture of " + std::to_string(picture.width()) + " x " +
                                    std::to_string(picture.height()) + " does not fit the video " + file_ +
                                    " of " + std::to_string(width_) + " x " + std::to_string(height_));
    if (finished_) Throw("it is already finished");
    // The encoder may still hold the last picture's buffer; this gives the frame a fresh one in
    // that case, so that picture is not overwritten.
    if (int r = av_frame_make_writable(frame_.get()); r < 0) Throw("out of memory", r);
    const std::uint8_t* source[4] = {picture.Pixels().data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width_ * 4, 0, 0, 0};
    sws_scale(scaler_.get(), source, strides, 0, height_, frame_->data, frame_->linesize);
    frame_->pts = nextFrame_++;
    // With a fixed quantiser the encoder reads the quality from each frame.
    frame_->quality = codec_->global_quality;
    if (int r = avcodec_send_frame(codec_.get(), frame_.get()); r < 0)
        Throw("a picture cannot be encoded", r);
    Drain();
}

void VideoWriter::Drain() {
    for (;;) {
        int r = avcodec_receive_packet(codec_.get(), packet_.get());
        // EAGAIN means the encoder wants another picture, EOF that it is flushed; so the same loop
        // serves Write and Finish.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
        if (r < 0) Throw("a picture cannot be encoded", r);
        packet_->duration = 1;  // one frame: without it the file's last picture has no duration and is lost
        // From units of 1/10 s to units of 1/10240 s, for example, timestamp 3 becomes 3072 and
        // the duration 1024.
        av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        r = av_interleaved_write_frame(format_.get(), packet_.get());  // takes the packet's data
        if (r < 0) Throw("the file cannot be written", r);
    }
}

void VideoWriter::Finish() {
    if (finished_) return;
    // Set before the work, so that after a failure the destructor does not try again and Write
    // refuses further pictures.
    finished_ = true;
    // A null frame tells the encoder that no more follow, and Drain then gets the packets it held
    // back.
    if (int r = avcodec_send_frame(codec_.get(), nullptr); r < 0) Throw("the encoder cannot be flushed", r);
    Drain();
    if (int r = av_write_trailer(format_.get()); r < 0) Throw("the index cannot be written", r);
    // Closing here lets a failed last write be reported. It also clears pb, so freeing format_
    // does not close the file twice.
    if (int r = avio_closep(&format_->pb); r < 0) Throw("the file cannot be closed", r);
}

}  // namespace Tessel
