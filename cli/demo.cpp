/*
 * Makes a one-frame clip of the test card, blurs it by script and restores the blurred picture,
 * then scores both results against the card on plane 0. The gain has to be measured before the
 * restoring call runs, because the measured scale is set as an argument of the parsed script. The
 * card, blurred and restored frames are held as they are, so the PSNR figures and the PNG come
 * from the same pictures.
 */
#include "cli/demo.h"

#include "cli/gain_measure.h"
#include "cli/io/input_factory.h"
#include "cli/io/output_factory.h"
#include "cli/picture_psnr.h"
#include "cli/script.h"
#include "runtime/clips.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/video_format.h"

namespace velmo {
namespace {

constexpr const char* kCard = "testcard:720x480:1";
constexpr const char* kBlur = "AssumeFieldBased().ZvBlur(x=6, y=2)";
// The restoration, and the same on the card for measuring its gain.
constexpr const char* kRestore = "ZvRestore(x=6, y=2)";
constexpr const char* kRestoreCard = "AssumeFieldBased().ZvRestore(x=6, y=2)";
// Samples left out on every side when comparing: the transforms' zero
// padding darkens the picture's border, which says nothing about the filter.
constexpr int kPsnrMargin = 32;

}  // namespace

DemoResult RunDemo(Environment& env, const std::string& pngPath) {
  const std::unique_ptr<Input> input = OpenInput({kCard, ""});
  VideoInfo vi = input->Info();
  vi.num_frames = 1;
  PVideoFrame card;
  if (!input->Read(env, card)) throw Error("demo: the test card has no frame");
  const PixelFormat format = FormatOf(vi);
  // Plane 0 stands for the luma from here on, so other layouts than three planes or Y8 are
  // refused.
  if (PlaneCount(format) != 3 && format != PixelFormat::Y8) {
    throw Error(std::string("demo: the test card is ") + FormatName(format) + ", not planar YUV");
  }
  const PClip cardClip = MakeMemoryClip(vi, {card});

  const PClip blurClip = ApplyScript(ParseScript(kBlur), env, cardClip);
  const PVideoFrame blurred = blurClip->GetFrame(0, &env);

  DemoResult result;
  result.scale = MeasureGain(env, ParseScript(kRestoreCard), vi).keepingScale;
  Script restore = ParseScript(kRestore);
  SetArgument(restore.calls[0], FunctionParams(env, "ZvRestore"), "scale",
              static_cast<float>(result.scale));
  // The info is taken from blurClip, so the field-based flag set by AssumeFieldBased comes along;
  // kRestore therefore leaves that call out, while kRestoreCard, run on plain card info, needs it.
  const PClip blurredClip = MakeMemoryClip(blurClip->GetVideoInfo(), {blurred});
  const PVideoFrame restored = ApplyScript(restore, env, blurredClip)->GetFrame(0, &env);

  auto psnr = [&](const PVideoFrame& picture) {
    return PlanePsnr(card->GetReadPtr(), card->GetPitch(), picture->GetReadPtr(),
                     picture->GetPitch(), vi.width, vi.height, kPsnrMargin);
  };
  result.blurredPsnr = psnr(blurred);
  result.restoredPsnr = psnr(restored);

  // Y8 has one byte a sample, so picture i starts i * vi.width bytes into a row: at 0, 720 and
  // 1440 of 2160 for a card 720 wide.
  const VideoInfo sideBySide = MakeVideoInfo(PixelFormat::Y8, 3 * vi.width, vi.height,
                                             vi.fps_numerator, vi.fps_denominator, 1);
  const PVideoFrame out = env.NewVideoFrame(sideBySide);
  const PVideoFrame pictures[] = {card, blurred, restored};
  for (int i = 0; i < 3; ++i) {
    env.BitBlt(out->GetWritePtr() + i * vi.width, out->GetPitch(), pictures[i]->GetReadPtr(),
               pictures[i]->GetPitch(), vi.width, vi.height);
  }
  const std::unique_ptr<Output> png = OpenOutput({pngPath, OutputFormat::Png, {}}, sideBySide);
  png->Write(out, 0);
  png->Close();
  return result;
}

}  // namespace velmo
