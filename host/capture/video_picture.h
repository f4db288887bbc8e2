#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "host/capture/video_format.h"

namespace host {

// The frame as the encoder takes it: each palette index of the 320 x 400 picture looked up in
// the 8-bit palette and made a block of scale.x by scale.y pixels, rows top to bottom.
size_t VideoFrameBytes(VideoScale scale, VideoPixels pixels);
// For the full-resolution pixels (kYuv444, kBgr0); 4:2:0 frames are made by VideoFramer.
void MakeVideoFrame(const uint8_t* picture, const uint8_t palette[768], VideoScale scale,
                    VideoPixels pixels, uint8_t* out);

// Rows firstRow to endRow of the picture of a frame at the video's size: each pixel of the
// 320 x 400 picture a block of scale.x by scale.y pixels of its colour, four bytes a pixel (R,
// G, B, unused). The web and upload videos' pictures are drawn here and only here, so that a
// picture drawn another way at the same size takes its place. Parts of one picture may be
// drawn side by side.
void DrawVideoPicture(const uint8_t* picture, const uint8_t palette[768], VideoScale scale,
                      uint8_t* rgb0, int firstRow, int endRow);

// Rows firstRow to endRow (both even) of a picture of four bytes a pixel (R, G, B, unused), of
// even width and height, into BT.709 planes in the range of video: Y for each pixel, Cb and Cr
// at half resolution both ways, each from the mean of its 2 x 2 pixels. Parts of one picture
// may be converted side by side.
void Yuv420FromRgb0(const uint8_t* rgb0, int width, int height, int firstRow, int endRow,
                    uint8_t* planes);

// Makes the frames the encoder takes, in buffers kept from frame to frame; 4:2:0 frames in
// parts on threads of its own beside the caller's.
class VideoFramer {
 public:
  // scale: the blocks of the frames that go through the pipe (PipedScale).
  VideoFramer(VideoScale scale, VideoPixels pixels);
  ~VideoFramer();
  VideoFramer(const VideoFramer&) = delete;
  VideoFramer& operator=(const VideoFramer&) = delete;
  std::span<const uint8_t> Make(const uint8_t* picture, const uint8_t palette[768]);

 private:
  static constexpr int kParts = 4;
  void MakePart(int part);

  VideoScale scale_;
  VideoPixels pixels_;
  std::vector<uint8_t> rgb0_;  // the picture at the video's size, for 4:2:0
  std::vector<uint8_t> frame_;
  const uint8_t* picture_ = nullptr;
  const uint8_t* palette_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t job_ = 0;  // the frame the helpers are to make their parts of
  int working_ = 0;   // helpers still at it
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace host
