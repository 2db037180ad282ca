// The SDL2 host. The window thread owns every SDL call but the audio callback: it opens and
// closes the window, draws frames at most once a refresh, answers expose and resize on its own,
// and turns keys, the stick, window closing and stop signals into input for the machine.
#include "sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "sdl/clock.h"
#include "sdl/geometry.h"
#include "sdl/keymap.h"
#include "sdl/scaler.h"
#include "sdl/screenshot.h"
#include "sdl/synth.h"

namespace sdlhost {
namespace {

constexpr int kPicture = 320 * 200;
constexpr int kStartWidth = 960, kStartHeight = 720;
constexpr int kIdleWaitMs = 50;             // the window thread looks at signals this often
constexpr int kStickPollMs = 4;             // ... and at a joystick this often
constexpr int kSampleRate = 48000;
constexpr int kAudioSamples = 240;          // 5 ms a buffer
constexpr double kAudioDelaySeconds = 0.008;  // speaker changes sound this long after they happen
constexpr double kAudioResyncSeconds = 0.05;  // beyond this the sound clock jumps to the machine's
constexpr double kAudioSlewSeconds = 0.0003;  // otherwise it is pulled back at most this much a buffer
constexpr uint64_t kMaxFinishNanos = 300000;  // the most a wait yields instead of sleeping
constexpr int kAudioDrainMs = 300;          // at the end, the last tone is heard out for at most this
constexpr double kAudioRestSeconds = 0.5;   // silent this long after a fade-out, the device is paused

// Set by the signal handler, read by both threads: a lock-free atomic is safe in a handler and,
// unlike a volatile flag, between threads.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// A window destroyed by another client (xdotool windowclose) is a close, not a fault: Xlib's
// default handler would end the program at the next call on it.
std::atomic<bool> g_windowGone{false};
std::atomic<unsigned long> g_xWindow{0};
XErrorHandler g_previousXHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (g_windowGone) return 0;  // every later call on the lost window fails the same way
  if (error->resourceid != 0 && error->resourceid == g_xWindow &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_windowGone = true;
    return 0;
  }
  return g_previousXHandler ? g_previousXHandler(display, error) : 0;
}

void WatchXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_xWindow = info.info.x11.window;
  g_windowGone = false;
}

struct Stick {
  bool connected = false;
  double x = 0, y = 0;
  unsigned buttons = 0;
};

double Axis(int16_t value) { return std::clamp(value / 32767.0, -1.0, 1.0); }

}  // namespace

struct SdlHost::State {
  enum class Command { kNone, kOpen, kClose, kStop };

  uint64_t startNanos = MonotonicNanos();
  std::thread thread;

  // ---- Shared between the machine and the window thread, under `mutex` ----
  std::mutex mutex;
  std::condition_variable changed;  // the machine waits on it: started, command done, frame taken, input
  bool started = false;             // video is up or known missing: the host may be used
  bool stickKnown = false;          // joystick 1 is open or known missing
  bool videoUp = false, displayReal = false;
  Command command = Command::kNone;
  bool commandDone = false, commandResult = false;
  bool windowOpen = false;
  bool framePending = false;
  std::array<uint8_t, kPicture> pendingPixels{};
  std::array<uint8_t, 768> pendingDac{};
  std::vector<Keystroke> keys;
  bool quitRequested = false, quitDelivered = false;
  Stick stick;
  bool stickChanged = true;         // the first Pump() tells the machine about joystick 1
  uint64_t inputCount = 0;          // grows with every input; SleepUntil wakes on a change
  std::atomic<bool> wakePosted{false};  // a wake event is in SDL's queue
  std::atomic<bool> sticksPresent{false};  // the window thread polls instead of waiting on SDL
  std::mutex pollMutex;
  std::condition_variable pollChanged;
  bool pollWake = false;
  uint32_t wakeEvent = 0;

  // ---- The machine's thread's own ----
  bool wakeOwed = false;        // a frame was handed over and the window thread not yet woken
  uint64_t sleepLateNanos = 0;  // how late a timed wait wakes, on average

  // ---- Sound, under `audioMutex` (the callback runs on SDL's audio thread) ----
  std::mutex audioMutex;
  // Made at once, so that tones asked for while the device opens are kept; dropped when
  // there is no device.
  std::unique_ptr<SpeakerSynth> synth = std::make_unique<SpeakerSynth>(kSampleRate);
  double audioCursor = 0;           // timer cycle the next buffer's first sample stands for
  bool audioCursorSet = false;
  SDL_AudioDeviceID audio = 0;      // written by the window thread
  // Paused, SDL calls no callback: the window thread pauses the device once the synth has been
  // quiet for kAudioRestSeconds and resumes it as soon as a change waits.
  bool audioPaused = false;
  bool quietSeen = false;           // the last callback found the synth quiet ...
  platform::Cycles quietSince = 0;  // ... and the first of them in a row ran at this time

  // ---- The window thread's own ----
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureAskedWidth = 0, textureAskedHeight = 0;  // the size asked for last; the scaler has the size made
  PictureScaler scaler;
  std::array<uint8_t, kPicture> shownPixels{};
  std::array<uint8_t, 768> shownDac{};
  bool haveFrame = false, needRedraw = false;
  uint64_t lastDrawNanos = 0, refreshNanos = 1000000000 / 60;
  SDL_GameController* pad = nullptr;
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID joystickId = -1;

  platform::Cycles Now() const { return NanosToCycles(MonotonicNanos() - startNanos); }

  // ---- Window thread ----
  void Run();
  void StartUp();
  void StartDevices();
  void RestAudio();
  bool FitTexture(int width, int height);
  void TearDown();
  void Handle(const SDL_Event& event);
  bool OpenWindow();
  void CloseWindow();
  void TakeFrame();
  void Draw();
  void Screenshot();
  void OpenStick(int deviceIndex);
  void CloseStick();
  void ReadStick();
  void NoteInput() { ++inputCount; changed.notify_all(); }  // `mutex` held

  // ---- Machine thread ----
  void Wake();  // gets the window thread out of its event wait
  void WakeIfOwed() {
    if (wakeOwed) Wake();
    wakeOwed = false;
  }
  static void AudioCallback(void* user, Uint8* stream, int length);
};

void SdlHost::State::Wake() {
  if (sticksPresent) {
    std::lock_guard<std::mutex> lock(pollMutex);
    pollWake = true;
    pollChanged.notify_one();
    return;
  }
  // SDL wakes its event wait through the window: once that is gone the thread's own timeout
  // has to do.
  if (wakeEvent == 0 || g_windowGone || wakePosted.exchange(true)) return;
  SDL_Event event{};
  event.type = wakeEvent;
  if (SDL_PushEvent(&event) != 1) wakePosted = false;
}

void SdlHost::State::StartUp() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are the program's
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The picture is scaled here, so the renderer only copies it. SDL's processor renderer on a
  // plain window surface does that for a fraction of what a GL context costs where GL runs on
  // the processor too (its worker threads, some 90 MB of driver, 80 ms to start). The user's
  // own SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still choose.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_Init(SDL_INIT_EVENTS);
  // Before SDL's video: SDL keeps the handler it found and puts it back to close its display
  // connections, where an error about the lost window may still be waiting.
  g_previousXHandler = XSetErrorHandler(OnXError);
  bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  bool real = false;
  if (video) {
    // With no display SDL falls back to a driver that shows nothing; only a driver asked for
    // by name counts then.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool fallback = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    real = SDL_GetNumVideoDisplays() > 0 && (!fallback || (asked && *asked));
    SDL_StopTextInput();
  }
  uint32_t wake = SDL_RegisterEvents(1);
  std::lock_guard<std::mutex> lock(mutex);
  videoUp = video;
  displayReal = real;
  wakeEvent = wake == uint32_t(-1) ? 0 : wake;
  started = true;
  changed.notify_all();
}

// While the machine goes on with its start (the speed measurement alone waits a tick or two),
// before the window is asked for.
void SdlHost::State::StartDevices() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
    if (SDL_NumJoysticks() > 0) OpenStick(0);
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stickKnown = true;
    changed.notify_all();
  }
  SDL_AudioDeviceID device = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kAudioSamples;
    want.callback = &State::AudioCallback;
    want.userdata = this;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // Without a device SDL's sound would still watch for cards in a thread of its own.
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard<std::mutex> lock(audioMutex);
  audio = device;
  audioPaused = true;  // as SDL opens it: RestAudio starts it once a tone waits
  // No device: the game runs silent with its timing unchanged.
  if (device == 0) synth.reset();
}

void SdlHost::State::RestAudio() {
  int pause = -1;
  {
    std::lock_guard<std::mutex> lock(audioMutex);
    if (audio == 0 || !synth) return;
    if (audioPaused && !synth->Quiet()) {
      audioPaused = false;
      audioCursorSet = false;  // the sound clock starts afresh from the machine's
      quietSeen = false;
      pause = 0;
    } else if (!audioPaused && synth->Quiet() && quietSeen &&
               double(Now() - quietSince) >= kAudioRestSeconds * platform::kTimerHz) {
      // Silent and faded out: SDL stops calling back. Its device thread still writes silence.
      audioPaused = true;
      pause = 1;
    }
  }
  // Not under audioMutex: SDL holds its device lock around the callback, which takes that.
  if (pause >= 0) SDL_PauseAudioDevice(audio, pause);
}

void SdlHost::State::TearDown() {
  if (audio != 0) SDL_CloseAudioDevice(audio);  // the callback has run for the last time
  {
    std::lock_guard<std::mutex> lock(audioMutex);
    audio = 0;
  }
  CloseWindow();
  CloseStick();
  SDL_Quit();
}

void SdlHost::State::Run() {
  StartUp();
  StartDevices();
  RestAudio();
  for (;;) {
    int timeout = kIdleWaitMs;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (command != Command::kNone) timeout = 0;
      if (framePending && window) {
        uint64_t due = lastDrawNanos + refreshNanos, now = MonotonicNanos();
        timeout = now >= due ? 0 : std::min<int>(timeout, int((due - now + 999999) / 1000000));
      }
    }
    SDL_Event event;
    sticksPresent = SDL_NumJoysticks() > 0;
    if (sticksPresent) {
      // With a joystick present SDL's event wait polls every millisecond; this thread polls
      // at its own pace instead and sleeps in between, woken by the machine's thread.
      while (SDL_PollEvent(&event)) Handle(event);
      std::unique_lock<std::mutex> lock(pollMutex);
      pollChanged.wait_for(lock, std::chrono::milliseconds(std::min(timeout, kStickPollMs)), [&] { return pollWake; });
      pollWake = false;
      lock.unlock();
      while (SDL_PollEvent(&event)) Handle(event);
    } else if (SDL_WaitEventTimeout(&event, timeout)) {
      Handle(event);
      while (SDL_PollEvent(&event)) Handle(event);
    }
    RestAudio();
    if (g_stopSignal || (window && g_windowGone)) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!quitRequested) {
        quitRequested = true;
        NoteInput();
      }
    }
    Command todo;
    {
      std::lock_guard<std::mutex> lock(mutex);
      todo = command;
    }
    if (todo == Command::kStop) break;
    if (todo != Command::kNone) {
      bool result = todo == Command::kOpen ? OpenWindow() : (CloseWindow(), true);
      std::lock_guard<std::mutex> lock(mutex);
      command = Command::kNone;
      commandDone = true;
      commandResult = result;
      changed.notify_all();
    }
    TakeFrame();
    if (needRedraw && haveFrame) Draw();
  }
  TearDown();
  std::lock_guard<std::mutex> lock(mutex);
  command = Command::kNone;
  commandDone = true;
  changed.notify_all();
}

void SdlHost::State::Handle(const SDL_Event& event) {
  if (event.type == wakeEvent && wakeEvent != 0) {
    wakePosted = false;
    return;
  }
  switch (event.type) {
    case SDL_QUIT: {
      std::lock_guard<std::mutex> lock(mutex);
      quitRequested = true;
      NoteInput();
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        std::lock_guard<std::mutex> lock(mutex);
        quitRequested = true;
        NoteInput();
      } else {
        needRedraw = true;  // exposed, resized, restored: draw the kept frame again
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      if (IsScreenshotKey(key.sym)) {
        if (!event.key.repeat) Screenshot();
        break;
      }
      if (IsFullscreenToggle(key.sym, key.mod)) {
        if (!event.key.repeat && window) {
          bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          needRedraw = true;
        }
        break;
      }
      // Repeats are keystrokes too: the desktop's repeat is the keyboard's typematic.
      if (std::optional<Keystroke> stroke = MapKey(key.scancode, key.sym, key.mod)) {
        std::lock_guard<std::mutex> lock(mutex);
        keys.push_back(*stroke);
        NoteInput();
      }
      break;
    }
    case SDL_JOYDEVICEADDED:
      if (!joystick) OpenStick(event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      if (joystick && event.jdevice.which == joystickId) CloseStick();
      break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      ReadStick();
      break;
    default:
      break;
  }
}

void SdlHost::State::OpenStick(int deviceIndex) {
  if (SDL_IsGameController(deviceIndex)) {
    pad = SDL_GameControllerOpen(deviceIndex);
    joystick = pad ? SDL_GameControllerGetJoystick(pad) : nullptr;
  }
  if (!joystick) {
    pad = nullptr;
    joystick = SDL_JoystickOpen(deviceIndex);
  }
  joystickId = joystick ? SDL_JoystickInstanceID(joystick) : -1;
  ReadStick();
}

void SdlHost::State::CloseStick() {
  if (pad) SDL_GameControllerClose(pad);
  else if (joystick) SDL_JoystickClose(joystick);
  pad = nullptr;
  joystick = nullptr;
  joystickId = -1;
  ReadStick();
}

void SdlHost::State::ReadStick() {
  Stick now;
  if (joystick && SDL_JoystickGetAttached(joystick)) {
    now.connected = true;
    if (pad) {
      now.x = Axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
      now.y = Axis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
      now.buttons = (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) ? 1u : 0u) |
                    (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B) ? 2u : 0u);
    } else {
      int axes = SDL_JoystickNumAxes(joystick), buttons = SDL_JoystickNumButtons(joystick);
      now.x = axes > 0 ? Axis(SDL_JoystickGetAxis(joystick, 0)) : 0;
      now.y = axes > 1 ? Axis(SDL_JoystickGetAxis(joystick, 1)) : 0;
      now.buttons = (buttons > 0 && SDL_JoystickGetButton(joystick, 0) ? 1u : 0u) |
                    (buttons > 1 && SDL_JoystickGetButton(joystick, 1) ? 2u : 0u);
    }
  }
  std::lock_guard<std::mutex> lock(mutex);
  if (now.connected != stick.connected || now.x != stick.x || now.y != stick.y || now.buttons != stick.buttons) {
    stick = now;
    stickChanged = true;
    NoteInput();
  }
}

bool SdlHost::State::OpenWindow() {
  if (window) return true;
  window = SDL_CreateWindow("BLORP", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStartWidth, kStartHeight,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return false;
  SDL_SetWindowMinimumSize(window, 320, 240);
  // The processor's renderer is asked for no vsync, which it could only imitate by sleeping
  // after every present: the host keeps each frame up for a refresh already.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  bool software = driver && SDL_strcasecmp(driver, "software") == 0;
  renderer = SDL_CreateRenderer(window, -1, software ? 0 : SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  int width = 0, height = 0;
  if (renderer) SDL_GetRendererOutputSize(renderer, &width, &height);
  Placement place = FitPicture(width, height);
  if (!renderer || !FitTexture(place.width, place.height)) {
    CloseWindow();
    return false;
  }
  WatchXWindow(window);  // after the renderer: a GL renderer may make the window anew
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
    refreshNanos = 1000000000ull / unsigned(mode.refresh_rate);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  lastDrawNanos = MonotonicNanos();
  std::lock_guard<std::mutex> lock(mutex);
  windowOpen = true;
  return true;
}

// The texture is the picture's size on the output: the scaler fills it and the renderer copies
// it 1:1. When the renderer cannot make one that large it is the picture's own size, and the
// renderer scales it (nearest neighbour, by the hint).
bool SdlHost::State::FitTexture(int width, int height) {
  if (width <= 0 || height <= 0) return texture != nullptr;  // an empty output: nothing to fit
  if (texture && width == textureAskedWidth && height == textureAskedHeight) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureAskedWidth = width;
  textureAskedHeight = height;
  if (!texture) {
    width = PictureScaler::kSourceWidth;
    height = PictureScaler::kSourceHeight;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  }
  if (!texture) {
    textureAskedWidth = textureAskedHeight = 0;
    return false;
  }
  // Copied as it is, without blending: a plain row copy in the processor's renderer.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  scaler.SetSize(width, height);
  return true;
}

void SdlHost::State::CloseWindow() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  textureAskedWidth = textureAskedHeight = 0;
  renderer = nullptr;
  window = nullptr;
  haveFrame = false;
  g_xWindow = 0;
  std::lock_guard<std::mutex> lock(mutex);
  windowOpen = false;
  framePending = false;
  changed.notify_all();
}

void SdlHost::State::TakeFrame() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!framePending) return;
    // A frame stays at least one refresh: the next waits out the rest of it.
    bool hidden = !window || (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    if (!hidden && MonotonicNanos() < lastDrawNanos + refreshNanos) return;
    shownPixels = pendingPixels;
    shownDac = pendingDac;
    framePending = false;
    haveFrame = true;
    changed.notify_all();
    if (hidden) {
      needRedraw = true;  // nothing is drawn while minimised; drawn when shown again
      return;
    }
  }
  Draw();
}

void SdlHost::State::Draw() {
  needRedraw = false;
  if (!window || !renderer || !texture || g_windowGone) return;
  if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
    needRedraw = true;
    return;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  Placement place = FitPicture(width, height);
  if (!FitTexture(place.width, place.height)) return;
  std::array<uint8_t, 768> rgb = Palette8(shownDac.data());
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
    scaler.Scale(shownPixels.data(), colours, pixels, pitch);
    SDL_UnlockTexture(texture);
  }
  // Black bars around the picture; the picture covers the rest, so nothing is filled twice.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  int right = place.x + place.width, bottom = place.y + place.height;
  const SDL_Rect bars[] = {{0, 0, width, place.y},
                           {0, bottom, width, height - bottom},
                           {0, place.y, place.x, place.height},
                           {right, place.y, width - right, place.height}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer, &bar);
  SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
  lastDrawNanos = MonotonicNanos();
}

void SdlHost::State::Screenshot() {
  if (!haveFrame) return;
  SaveScreenshot(std::string(), shownPixels.data(), shownDac.data());
}

void SdlHost::State::AudioCallback(void* user, Uint8* stream, int length) {
  State* state = static_cast<State*>(user);
  float* out = reinterpret_cast<float*>(stream);
  size_t count = size_t(length) / sizeof(float);
  std::lock_guard<std::mutex> lock(state->audioMutex);
  if (!state->synth) {
    std::memset(stream, 0, size_t(length));
    return;
  }
  // This buffer is heard about one delay after the time it stands for; a sound clock that has
  // drifted is pulled back gently, or set anew after a stall.
  double target = double(state->Now()) - kAudioDelaySeconds * platform::kTimerHz;
  double error = target - state->audioCursor;
  if (!state->audioCursorSet || std::abs(error) > kAudioResyncSeconds * platform::kTimerHz) {
    state->audioCursor = target;
    state->audioCursorSet = true;
  } else {
    double slew = kAudioSlewSeconds * platform::kTimerHz;
    state->audioCursor += std::clamp(error / 32, -slew, slew);
  }
  state->synth->Render(out, count, state->audioCursor);
  state->audioCursor += double(count) * state->synth->CyclesPerSample();
  if (!state->synth->Quiet()) {
    state->quietSeen = false;
  } else if (!state->quietSeen) {
    state->quietSeen = true;
    state->quietSince = state->Now();
  }
}

// ---- The host, on the machine's thread ----

SdlHost::SdlHost() : state_(std::make_unique<State>()) {
  // Waits end within microseconds of their time, not the default 50.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  state_->thread = std::thread([s = state_.get()] { s->Run(); });
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->started; });
}

SdlHost::~SdlHost() { Stop(); }

void SdlHost::Stop() {
  if (!state_->thread.joinable()) return;
  // Xlib ends the process from the window thread when the display goes away; the window
  // thread cannot wait for itself then.
  if (state_->thread.get_id() == std::this_thread::get_id()) {
    state_->thread.detach();
    return;
  }
  // The leaving tone ends just before the program does: let the speaker's last changes reach
  // the device and its buffers play out before the sound is closed.
  for (int waited = 0; waited < kAudioDrainMs; waited += 5) {
    {
      std::lock_guard<std::mutex> lock(state_->audioMutex);
      if (!state_->synth || state_->audio == 0 || state_->synth->Quiet()) break;
    }
    SleepUntilNanos(MonotonicNanos() + 5000000);
  }
  bool sounding;
  {
    std::lock_guard<std::mutex> lock(state_->audioMutex);
    sounding = state_->synth && state_->audio != 0;
  }
  if (sounding) SleepUntilNanos(MonotonicNanos() + 3 * kAudioSamples * 1000000000ull / kSampleRate);
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->command = State::Command::kStop;
    state_->commandDone = false;
  }
  state_->Wake();
  state_->thread.join();
}

void SdlHost::NoteStopSignal() { g_stopSignal = 1; }

bool SdlHost::SoundResting() {
  std::lock_guard<std::mutex> lock(state_->audioMutex);
  return state_->audio != 0 && state_->audioPaused;
}

bool SdlHost::DisplayAvailable() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->displayReal;
}

bool SdlHost::SetDisplay(bool open) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (!state_->videoUp || !state_->thread.joinable()) return !open;
  if (open == state_->windowOpen) return true;
  state_->command = open ? State::Command::kOpen : State::Command::kClose;
  state_->commandDone = false;
  lock.unlock();
  state_->Wake();
  lock.lock();
  state_->changed.wait(lock, [&] { return state_->commandDone; });
  return state_->commandResult;
}

void SdlHost::Present(const uint8_t* pixels, const uint8_t* dac) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (!state_->windowOpen) return;
  if (state_->framePending) {
    // The one case that waits: the frame before has not had its refresh yet.
    lock.unlock();
    state_->WakeIfOwed();
    lock.lock();
    state_->changed.wait(lock, [&] { return !state_->framePending || !state_->windowOpen; });
    if (!state_->windowOpen) return;
  }
  std::memcpy(state_->pendingPixels.data(), pixels, kPicture);
  std::memcpy(state_->pendingDac.data(), dac, 768);
  state_->framePending = true;
  // Waking the window thread costs tens of microseconds; it is done by the next Pump() or
  // wait, which come within the frame's drawing, inside the time a delay has already fixed.
  state_->wakeOwed = true;
}

platform::Cycles SdlHost::Now() { return state_->Now(); }

void SdlHost::SleepUntil(platform::Cycles until) {
  // A timed wait wakes some 100 microseconds late on a busy or virtual machine, and every
  // frame's delay would grow by that: the wait ends early by the lateness seen so far, and
  // the rest, never more than kMaxFinishNanos, is yielded away.
  state_->WakeIfOwed();
  uint64_t deadline = state_->startNanos + CyclesToNanos(until);
  uint64_t finish = std::min(state_->sleepLateNanos + state_->sleepLateNanos / 4 + 10000, kMaxFinishNanos);
  uint64_t wakeAt = deadline - std::min(finish, deadline);
  if (MonotonicNanos() < wakeAt) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    uint64_t seen = state_->inputCount;
    bool input = state_->changed.wait_until(
        lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wakeAt)),
        [&] { return state_->inputCount != seen; });
    if (input) return;
    uint64_t late = MonotonicNanos() - wakeAt;
    state_->sleepLateNanos = (state_->sleepLateNanos * 7 + std::min(late, kMaxFinishNanos)) / 8;
  }
  while (MonotonicNanos() < deadline) sched_yield();
}

void SdlHost::Pump() {
  state_->WakeIfOwed();
  std::vector<Keystroke> keys;
  bool quit = false, stickChanged = false;
  Stick stick;
  {
    // Joystick 1 is known from the first Pump: the window thread opens it just after the start.
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->stickKnown; });
    keys.swap(state_->keys);
    if (g_stopSignal) state_->quitRequested = true;
    quit = state_->quitRequested && !state_->quitDelivered;
    if (quit) state_->quitDelivered = true;
    stickChanged = state_->stickChanged;
    state_->stickChanged = false;
    stick = state_->stick;
  }
  if (stickChanged) platform::SetStick(stick.connected, stick.x, stick.y, stick.buttons);
  for (const Keystroke& key : keys) platform::PushKeystroke(key.scanCode, key.charCode);
  if (quit) platform::RequestQuit();
}

void SdlHost::Speaker(uint32_t divisor) {
  platform::Cycles now = state_->Now();
  bool resume;
  {
    std::lock_guard<std::mutex> lock(state_->audioMutex);
    if (!state_->synth) return;
    state_->synth->Change(now, divisor);
    resume = divisor != 0 && state_->audioPaused;
  }
  // The window thread resumes a resting device at once; the tone is heard after the same
  // delay as any other, as the callback then comes within one buffer.
  if (resume) state_->Wake();
}

uint32_t SdlHost::TimeOfDay() { return LocalTimeOfDayTicks(); }

void SdlHost::WriteOutput(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // closed or broken: the game goes on without its output
    bytes += n;
    count -= size_t(n);
  }
}

void SdlHost::Exit(int code) {
  Stop();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace sdlhost
