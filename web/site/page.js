// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The blorp authors
// The page around the game: loads the program and its data, shows the picture, turns keys,
// taps and the game controller into input, plays the speaker, shows what the game writes and
// offers a new game when it ends. The program reaches it as Module.blorpPage.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const testing = params.has('test');  // the browser tests' hooks
  const $ = (id) => document.getElementById(id);
  const canvas = $('picture'), screen = $('screen'), panel = $('panel'), status = $('status');
  const sidePanel = $('side');
  const context2d = canvas.getContext('2d', { alpha: false, willReadFrequently: testing });
  const test = { frames: [], frameTimes: [], samples: [], speaker: [], ends: [], sampleRate: 0, playAt: [], shots: [], callbacks: [], keys: [], taps: [],
    runs: [], recordings: [], replays: [], refusals: [], fits: [] };
  const digesting = testing && !params.has('nodigest');  // the benchmarks measure without
  if (testing) {
    window.blorpTest = test;
    test.audioState = () => (audio.context ? audio.context.state : 'none');
    test.gain = () => (audio.gain ? audio.gain.gain.value : null);
    test.digest = (bytes) => digest(bytes);
    test.memory = () => (mod ? mod.HEAPU8.length : 0);
  }

  // ---- Settings: the desktop's blorp.conf, its text kept in localStorage ----
  // The program reads and edits the text as the desktop does its file, so comments and keys
  // the page does not use stay as they were written.
  const kConf = 'blorp.conf';
  const settings = {
    values: { volume: 100, mute: false, fullscreen: false },  // the defaults until loaded
    text() {
      try { return localStorage.getItem(kConf) || ''; } catch (e) { return ''; }
    },
    // The program keeps the keys the text binds, for its key policy.
    load() {
      const slot = numbers.settings;
      const out = mod._malloc(4 * slot.count);
      withText(this.text(), (ptr, length) => mod._webhost_settings_read(ptr, length, out));
      const read = mod.HEAP32.slice(out >> 2, (out >> 2) + slot.count);
      mod._free(out);
      this.values = { volume: read[slot.volume], mute: read[slot.mute] !== 0, fullscreen: read[slot.fullscreen] !== 0 };
    },
    get(key) { return this.values[key]; },
    set(key, value) {
      this.values[key] = value;
      if (!mod) return;
      const v = this.values;
      const text = withText(this.text(), (ptr, length) => {
        const written = mod._malloc(4);
        try {
          const at = mod._webhost_settings_write(ptr, length, v.volume, v.mute ? 1 : 0, v.fullscreen ? 1 : 0, written);
          return textOfBytes(mod.HEAPU8.subarray(at, at + mod.HEAP32[written >> 2]));
        } finally { mod._free(written); }
      });
      try { localStorage.setItem(kConf, text); } catch (e) { /* private mode: not kept */ }
    },
  };
  // Runs `body` with `text` as bytes in the program's memory and their length: a NUL is a byte
  // like any other, not the end.
  function withText(text, body) {
    const bytes = bytesOfText(text);
    const ptr = mod._malloc(bytes.length + 1);  // never a request for nothing
    mod.HEAPU8.set(bytes, ptr);
    try { return body(ptr, bytes.length); } finally { mod._free(ptr); }
  }
  // localStorage keeps UTF-16, which may hold a lone surrogate; the program reads bytes. The
  // bytes are UTF-8, a lone surrogate written as the three bytes its code point would take
  // (WTF-8). A pair is always written as one four-byte character, so reading back is one to
  // one, and a line the program leaves alone comes back code unit for code unit. The program
  // only copies those bytes and adds ASCII of its own.
  function bytesOfText(text) {
    const bytes = [];
    for (const ch of text) {  // by code point: a lone surrogate comes as itself
      const c = ch.codePointAt(0);
      if (c < 0x80) bytes.push(c);
      else if (c < 0x800) bytes.push(0xC0 | c >> 6, 0x80 | c & 0x3F);
      else if (c < 0x10000) bytes.push(0xE0 | c >> 12, 0x80 | c >> 6 & 0x3F, 0x80 | c & 0x3F);
      else bytes.push(0xF0 | c >> 18, 0x80 | c >> 12 & 0x3F, 0x80 | c >> 6 & 0x3F, 0x80 | c & 0x3F);
    }
    return Uint8Array.from(bytes);
  }
  function textOfBytes(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length;) {
      const b = bytes[i];
      const n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      let c = n === 1 ? b : b & (0x7F >> n), k = 1;
      for (; k < n && i + k < bytes.length && (bytes[i + k] & 0xC0) === 0x80; ++k) c = c << 6 | bytes[i + k] & 0x3F;
      // A byte that starts no character reads as U+FFFD: the program's are ours copied, or ASCII.
      text += n && k === n && c <= 0x10FFFF ? String.fromCodePoint(c) : '\ufffd';
      i += n && k === n ? n : Math.max(k, 1);
    }
    return text;
  }

  let notice = '';  // what stays said whatever the game does
  function say(text) {
    status.textContent = [notice, text].filter((t) => t).join(' ');
    if (status.textContent) showSide();
  }
  // The panel and the controls below the picture come once the game has started: laying out
  // their text first (the fonts' first use in a fresh page) would hold the game back.
  function showSide() { sidePanel.hidden = false; }
  // Where it would lie over the picture the panel steps aside while the game shows it: all but
  // its buttons when they have a bar below the picture, else all of it until the mouse moves.
  let revealed = 0;  // until when (performance.now()) the mouse keeps the panel out
  function tuckSide() {
    const picture = running && displayOpen && performance.now() >= revealed;
    const over = sideMode === 'over' || (sideMode === 'bar' && !picture);
    sidePanel.classList.toggle('over', over);
    sidePanel.classList.toggle('tucked', sideMode === 'over' && picture);
    sidePanel.classList.toggle('slim', sideMode === 'bar' && picture);
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run WebAssembly, which the game needs. ' +
        'A current Chrome, Edge, Firefox or Safari can.');
    return;
  }

  let mod = null;           // the program, once loaded
  let numbers = null;       // what the program and the page share (webhost_numbers), with it
  const keyDoings = [];     // webhost_key's answers by number, as names
  let running = false;      // a game is being played
  let pendingData = null;   // a data file to play with at the next start
  let nextRun = null;       // what starts once the game running has ended (start)

  // ---- The text panel: what the game writes, as a DOS screen would show it ----
  // The last lines only: a page played for hours keeps a panel of a few lines.
  const kPanelLines = 8;
  const lines = [''];
  let column = 0;
  function output(bytes) {
    for (const b of bytes) {
      if (b === 13) { column = 0; continue; }
      if (b === 10) {
        lines.push('');
        column = 0;
        if (lines.length > kPanelLines + 1) lines.shift();  // the last one may still be empty
        continue;
      }
      const ch = String.fromCharCode(b);
      const line = lines[lines.length - 1];
      lines[lines.length - 1] = line.slice(0, column).padEnd(column) + ch + line.slice(column + 1);
      column += 1;
    }
    panel.textContent = lines.join('\n').replace(/\n$/, '');
    panel.scrollTop = panel.scrollHeight;
  }

  // ---- The picture ----
  let displayOpen = false;
  let lastFrame = null;      // the picture as the game last closed it, this game
  let keptFrame = false;     // the game has ended, and its last picture is back on the canvas
  let shown = true;          // the last frame put on the canvas has had a refresh
  let refreshWaiters = [];
  function onRefresh() {
    shown = true;
    const waiters = refreshWaiters;
    refreshWaiters = [];
    for (const w of waiters) w();
  }

  // What the canvas shows, as the tests digest it.
  const canvasBytes = () => context2d.getImageData(0, 0, canvas.width, canvas.height).data;
  // The program's picture read in place; made again should the program's memory be replaced.
  let image = null;
  test.puts = [];  // for the tests: how many pixels each frame put on the canvas
  function present(ptr, areas) {
    if (!image || image.data.buffer !== mod.HEAPU8.buffer || image.data.byteOffset !== ptr)
      image = new ImageData(new Uint8ClampedArray(mod.HEAPU8.buffer, ptr, canvas.width * canvas.height * 4),
        canvas.width, canvas.height);
    // Only the areas that changed: the canvas keeps the rest, and the compositor redraws as little.
    let put = 0;
    for (let i = 0; i < areas.length; i += 4) {
      context2d.putImageData(image, 0, 0, areas[i], areas[i + 1], areas[i + 2], areas[i + 3]);
      put += areas[i + 2] * areas[i + 3];
    }
    shown = false;
    requestAnimationFrame(onRefresh);
    if (testing && test.frameTimes.length < 10000) {
      test.frameTimes.push(performance.now());
      test.puts.push(put);
    }
    if (digesting && test.frames.length < 400) test.frames.push(digest(canvasBytes()));
    if (testing && test.onFrame) test.onFrame();  // a test's look at each frame as it is shown
  }

  // The program's FNV-1a 64 digest of the bytes, as 16 hex digits (the tests' hooks only).
  function digest(bytes) {
    const at = mod._malloc(bytes.length);
    mod.HEAPU8.set(bytes, at);
    const text = mod.UTF8ToString(mod._webhost_digest(at, bytes.length));
    mod._free(at);
    return text;
  }

  // Where the picture goes in an area of the window (CSS pixels), as the desktop places it.
  function place(w, h) {
    const ratio = window.devicePixelRatio || 1;
    const slot = numbers.fit;
    const out = mod._malloc(4 * slot.count);
    mod._webhost_fit(Math.floor(w * ratio), Math.floor(h * ratio), out);
    const placed = mod.HEAP32.slice(out >> 2, (out >> 2) + slot.count);
    mod._free(out);
    return { x: placed[slot.x] / ratio, y: placed[slot.y] / ratio,
      width: placed[slot.width] / ratio, height: placed[slot.height] / ratio };
  }
  // The touch buttons' share of the window: a band below the picture upright, one on each
  // side lying down, so thumbs never cover it.
  const kTouchBelow = 220, kTouchSide = 152;
  // The least room the panel with its buttons takes beside or below the picture, and the
  // buttons alone below it.
  const kSideWidth = 200, kSideHeight = 120, kBarHeight = 48;
  // How the panel sits: 'beside' or 'below' the picture, 'bar' (its buttons below the picture,
  // the rest over it while no picture shows) or 'over' it (stepping aside while one shows).
  let sideMode = 'over';
  function fit() {
    if (!mod) return;
    const W = document.documentElement.clientWidth, H = document.documentElement.clientHeight;
    const touching = !touch.hidden;
    const upright = H > W;
    document.body.classList.toggle('upright', touching && upright);
    document.body.classList.toggle('lying', touching && !upright);
    // The picture's area, in which it is placed as on the desktop, and the panel's.
    let area = { x: 0, y: 0, width: W, height: H };
    let side = null;
    if (touching && upright) area.height = Math.max(0, H - kTouchBelow);
    else if (touching) area = { x: kTouchSide, y: 0, width: Math.max(0, W - 2 * kTouchSide), height: H };
    let at = place(area.width, area.height);
    const same = (other) => other.width === at.width && other.height === at.height;
    if (touching && upright) {
      area.height = at.height;  // at the top: the room below is the panel's and the thumbs'
      at.y = 0;
      side = { x: 0, y: at.height, width: W, height: H - kTouchBelow - at.height };
      sideMode = side.height >= kSideHeight ? 'below' : 'over';
    } else if (!touching) {
      // Room the picture does not need, beside it or else below it, without making it smaller.
      const width = Math.min(360, W - at.width), height = H - at.height;
      if (width >= kSideWidth && same(place(W - width, H))) {
        area.width = W - width;
        side = { x: W - width, y: 0, width, height: H };
        sideMode = 'beside';
      } else if (height >= kBarHeight && same(place(W, H - height))) {
        area.height = H - height;
        side = { x: 0, y: H - height, width: W, height };
        sideMode = height >= kSideHeight ? 'below' : 'bar';
      } else {
        sideMode = 'over';
      }
      at = place(area.width, area.height);
    } else {
      sideMode = 'over';
    }
    if (sideMode === 'over') side = { x: 0, y: 0, width: W, height: H };
    Object.assign(screen.style, { left: area.x + 'px', top: area.y + 'px', width: area.width + 'px',
      height: area.height + 'px', right: 'auto', bottom: 'auto' });
    Object.assign(canvas.style, { left: at.x + 'px', top: at.y + 'px', width: at.width + 'px',
      height: at.height + 'px' });
    Object.assign(sidePanel.style, { left: side.x + 'px', width: side.width + 'px',
      top: sideMode === 'bar' || sideMode === 'over' ? 'auto' : side.y + 'px', bottom: sideMode === 'bar' || sideMode === 'over' ? '0' : 'auto',
      maxHeight: (sideMode === 'over' ? Math.round(H * 0.6) : side.height) + 'px' });
    tuckSide();
    if (testing) test.fits.push({ W, H });
  }
  // The window may change: it resizes the picture's area. Watched from the start of the game
  // on; the first call places the picture.
  const resizes = new ResizeObserver(fit);
  // Fullscreen left or taken the browser's way (Escape, F11) is remembered as the button's is.
  document.addEventListener('fullscreenchange', () => {
    const full = !!document.fullscreenElement;
    if (settings.get('fullscreen') !== full) settings.set('fullscreen', full);
    fit();
  });

  // ---- Sound: the speaker rendered by the program, pulled by the page's audio ----
  // The program runs on the page's thread, so the audio's own thread cannot call it: an audio
  // worklet plays blocks the page renders, asking for the next as it finishes each, with as
  // many in hand or asked for as Web Audio's script processor keeps (which it replaces where
  // the browser has worklets: a page over plain http from another machine has none). Either
  // way a block of kBufferFrames is rendered a request, so the sound clock sees the same device.
  const audio = { context: null, node: null, gain: null, buffer: 0, allowed: false, resting: true };
  const kBufferFrames = 1024;
  const kBuffersAhead = 2;
  function applyVolume() {
    if (!audio.gain) return;
    audio.gain.gain.value = settings.get('mute') ? 0 : settings.get('volume') / 100;
  }
  // Made by the first key or click, within its own event: browsers allow sound from there on.
  // Not before: making it keeps the page's thread from a few to over a hundred milliseconds,
  // which at the start would hold the game back or stretch its speed measurement.
  function makeAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || audio.context) return;
    audio.context = new Context({ latencyHint: 'interactive' });
    audio.gain = audio.context.createGain();
    audio.gain.connect(audio.context.destination);
    applyVolume();
    // Suspended until a tone sounds.
    if (audio.context.state !== 'suspended') audio.context.suspend();
  }
  // Fills `out` with the speaker's next samples; the audio is suspended once the speaker rests.
  function renderBlock(out) {
    const more = mod._webhost_render(audio.buffer, out.length);
    const samples = mod.HEAPF32.subarray(audio.buffer >> 2, (audio.buffer >> 2) + out.length);
    out.set(samples);
    if (digesting) {
      test.samples.push(Float32Array.from(samples));
      test.callbacks.push(performance.now());
    }
    if (!more && !audio.resting) {
      audio.resting = true;
      audio.context.suspend();
    }
  }
  // The worklet's side, run in the audio's thread: it starts with `ahead` - 1 blocks of silence
  // in hand and one asked for, as the script processor does, so each block is asked for that
  // many blocks before its turn; an answer later than that is heard as a moment of silence.
  function speakerWorklet(frames, ahead) {
    registerProcessor('blorp-speaker', class extends AudioWorkletProcessor {
      constructor() {
        super();
        this.blocks = [];
        for (let i = 1; i < ahead; ++i) this.blocks.push(new Float32Array(frames));
        this.at = 0;
        this.port.onmessage = (event) => this.blocks.push(event.data);
        this.port.postMessage(1);
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let done = 0;
        while (done < out.length && this.blocks.length) {
          const block = this.blocks[0];
          const n = Math.min(out.length - done, block.length - this.at);
          out.set(block.subarray(this.at, this.at + n), done);
          done += n;
          this.at += n;
          if (this.at === block.length) {
            this.blocks.shift();
            this.at = 0;
            this.port.postMessage(1);
          }
        }
        out.fill(0, done);
        return true;
      }
    });
  }
  async function workletNode(ctx) {
    if (!ctx.audioWorklet || !window.AudioWorkletNode) return null;
    const source = `(${speakerWorklet})(${kBufferFrames}, ${kBuffersAhead});`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    let node;
    try {
      await ctx.audioWorklet.addModule(url);
      node = new AudioWorkletNode(ctx, 'blorp-speaker',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
    } catch (e) {
      return null;  // the script processor then
    } finally {
      URL.revokeObjectURL(url);
    }
    node.port.onmessage = () => {
      const block = new Float32Array(kBufferFrames);
      renderBlock(block);
      node.port.postMessage(block, [block.buffer]);
    };
    return node;
  }
  function scriptNode(ctx) {
    const node = ctx.createScriptProcessor(kBufferFrames, 0, 1);
    node.onaudioprocess = (event) => renderBlock(event.outputBuffer.getChannelData(0));
    return node;
  }
  // The first key or click: browsers allow sound from here on. The speaker's changes from now
  // on are kept, so a tone made while the worklet loads is still heard from its beginning.
  async function allowSound() {
    if (audio.allowed || !mod) return;
    makeAudio();
    if (!audio.context) return;
    audio.allowed = true;
    const ctx = audio.context;
    audio.buffer = mod._malloc(kBufferFrames * 4);
    mod._webhost_enable_sound(ctx.sampleRate);
    test.sampleRate = ctx.sampleRate;
    audio.resting = true;  // until the first tone
    audio.node = (await workletNode(ctx)) || scriptNode(ctx);
    test.audioNode = audio.node.constructor.name;
    audio.node.connect(audio.gain);
  }
  function wakeSound() {
    if (!audio.allowed || !audio.resting) return;
    audio.resting = false;
    audio.context.resume();
  }

  // ---- Keys ----
  // Called straight, not through ccall: during a wait ccall would take the program's pending
  // sleep for its own call and hang its promise on it.
  // What a key press is, as the program decides it on every host (webhost_key's answer by
  // name: 'nothing', 'keystroke', 'screenshot', 'fullscreen', 'mute' or 'held'); `event`, when
  // there is one, gives the modifiers and the repeat.
  let keyName = 0;
  function sendKey(code, event, repeat = !!(event && event.repeat)) {
    if (!mod || code.length > 31) return 'nothing';
    if (!keyName) keyName = mod._malloc(32);
    for (let i = 0; i < code.length; ++i) mod.HEAPU8[keyName + i] = code.charCodeAt(i) & 0x7F;
    mod.HEAPU8[keyName + code.length] = 0;
    const doing = keyDoings[mod._webhost_key(keyName, event ? modifierBits(event) : 0, repeat ? 1 : 0)];
    return running || doing !== 'keystroke' ? doing : 'nothing';
  }
  // The event's modifiers and locks as webhost_key takes them.
  function modifierBits(event) {
    const m = numbers.mods;
    const lock = (name) => !!(event.getModifierState && event.getModifierState(name));
    return (event.shiftKey ? m.shift : 0) | (event.ctrlKey ? m.ctrl : 0) | (event.altKey ? m.alt : 0) |
      (lock('CapsLock') ? m.capsLock : 0) | (lock('NumLock') ? m.numLock : 0);
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      if (settings.get('fullscreen')) settings.set('fullscreen', false);
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().then(() => settings.set('fullscreen', true), () => {});
    }
  }
  let firstGesture = true;
  function gesture() {
    allowSound();
    if (firstGesture && settings.get('fullscreen') && !document.fullscreenElement &&
        document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
    firstGesture = false;
  }
  // While a game runs every key is the game's, whatever was clicked last: the focus goes back
  // to the picture, and no button or box takes Space, Enter, Tab or the arrows. Between games
  // the controls have their keys, so Tab reaches them.
  const control = (target) => target instanceof HTMLInputElement || target instanceof HTMLButtonElement;
  function backToGame() {
    const focus = () => { if (running) canvas.focus({ preventScroll: true, focusVisible: false }); };
    focus();
    setTimeout(focus);  // after the browser's own focusing of what was clicked
  }
  window.addEventListener('keydown', (event) => {
    if (!running && control(event.target)) return;
    if (running && event.target !== canvas) backToGame();
    if (firstGesture && !hintAsked) showHint(false);  // the hint is for before the first key
    gesture();
    if (event.metaKey) return;  // the system's, not the PC's
    const doing = sendKey(event.code, event);
    if (testing) test.keys.push({ code: event.code, doing });
    if (doing === 'fullscreen') toggleFullscreen();
    else if (doing === 'screenshot') screenshot();
    else if (doing === 'mute') toggleMute();
    // The browser keeps its function keys and control shortcuts (reload, close, zoom); the
    // game has them too, as on the desktop.
    const browsers = /^F([1-9]|1[01])$/.test(event.code) || event.ctrlKey;
    if (doing !== 'nothing' && !(doing === 'keystroke' && browsers)) event.preventDefault();
  });
  window.addEventListener('pointerdown', gesture);
  window.addEventListener('pointermove', (event) => {
    if (event.pointerType !== 'mouse' || sideMode !== 'over') return;
    revealed = performance.now() + 3000;
    tuckSide();
    setTimeout(tuckSide, 3100);
  });
  // A control used with the mouse or a finger hands the keys back at once.
  for (const type of ['click', 'change', 'cancel', 'pointerup'])
    sidePanel.addEventListener(type, (event) => { if (control(event.target)) backToGame(); });

  // ---- The keys, as the player's settings make them ----
  const hint = $('hint');
  let hintAsked = false;  // shown by the ? button: it stays until asked away
  function showHint(shown) {
    if (shown && mod) {
      const keys = JSON.parse(mod.UTF8ToString(mod._webhost_controls()));
      const or = (names) => names.join('/');
      hint.textContent = `Keys: ${or(keys.left)} and ${or(keys.right)} steer, ${or(keys.centre)} ` +
        `centres, ${or(keys.fire)} fires, ${or(keys.leave)} leaves at once (then Tab reaches the ` +
        `buttons); ${or(keys.mute)} mute, ${or(keys.screenshot)} screenshot, ` +
        `${or(keys.fullscreen)} fullscreen.`;
    }
    hint.hidden = !shown;
    $('help').setAttribute('aria-expanded', String(shown));
    tuckSide();
  }
  $('help').addEventListener('click', () => {
    hintAsked = hint.hidden;
    showHint(hint.hidden);
  });

  // ---- Touch: on-screen buttons give the same keystrokes ----
  // A held button repeats as a held key does on the PC (the typematic's half-second delay,
  // then 10.9 a second). Leave is held for a second, its bar filling, so no slip ends a game.
  const touch = $('touch');
  if (navigator.maxTouchPoints > 0 || 'ontouchstart' in window) touch.hidden = false;
  const kRepeatDelayMs = 500, kRepeatEveryMs = 1000 / 10.9, kLeaveHoldMs = 1000;
  function tap(code, repeat) {
    const doing = sendKey(code, null, repeat);
    if (testing) test.taps.push({ code, repeat, doing });
  }
  for (const button of touch.querySelectorAll('button')) {
    const code = button.dataset.key;
    const leave = button.id === 'leave';
    let timer = 0, started = 0, frame = 0;
    const bar = button.querySelector('.hold');
    function release() {
      clearTimeout(timer);
      clearInterval(timer);
      cancelAnimationFrame(frame);
      timer = 0;
      button.classList.remove('held');
      if (bar) bar.style.transform = 'scaleX(0)';
    }
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      gesture();
      release();
      button.classList.add('held');
      if (button.setPointerCapture) button.setPointerCapture(event.pointerId);
      if (leave) {
        started = performance.now();
        const grow = () => {
          const part = Math.min(1, (performance.now() - started) / kLeaveHoldMs);
          bar.style.transform = `scaleX(${part})`;
          if (part < 1) frame = requestAnimationFrame(grow);
        };
        frame = requestAnimationFrame(grow);
        timer = setTimeout(() => { release(); tap(code, false); }, kLeaveHoldMs);
        return;
      }
      tap(code, false);
      timer = setTimeout(() => { timer = setInterval(() => tap(code, true), kRepeatEveryMs); }, kRepeatDelayMs);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, release);
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // ---- Screenshots: downloaded as the desktop saves them ----
  let shots = 0;  // this page's; the browser renames a download whose name is taken
  // Hands `bytes` to the browser as a download named `name`.
  function download(name, bytes, type) {
    const link = document.createElement('a');
    link.download = name;
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  function screenshot() {
    if (!mod) return;
    if (running ? !mod._webhost_screenshot(0) : !(keptFrame && mod._webhost_screenshot(1)))
      say(running ? 'No screenshot: the game shows no picture now.' : 'No screenshot: the game showed no picture.');
  }
  function saveScreenshot(png, pixels, dac) {
    shots = shots % 9999 + 1;
    const name = 'blorp' + String(shots).padStart(4, '0') + '.png';
    download(name, png, 'image/png');
    if (testing) {
      test.shots.push({ name, pixels: Array.from(pixels), dac: Array.from(dac),
        canvas: digest(canvasBytes()) });
    }
  }

  // ---- The game controller: the first one is joystick 1 ----
  function stick() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad || !pad.connected) continue;
      const pressed = (i) => !!(pad.buttons[i] && pad.buttons[i].pressed);
      let x = pad.axes.length > 0 ? pad.axes[0] : 0;
      if (pressed(14)) x = -1;  // the D-pad, on the standard mapping
      if (pressed(15)) x = 1;
      const y = pad.axes.length > 1 ? pad.axes[1] : 0;
      return { x, y, buttons: (pressed(0) ? 1 : 0) | (pressed(1) ? 2 : 0) };
    }
    return null;
  }

  // ---- What the program calls ----
  const page = {
    setDisplay(open) {
      // The picture the game closes is kept: when the game ends there, it stays on screen.
      if (!open && displayOpen) lastFrame = context2d.getImageData(0, 0, canvas.width, canvas.height);
      displayOpen = open;
      if (!open) context2d.clearRect(0, 0, canvas.width, canvas.height);
      canvas.style.visibility = open ? 'visible' : 'hidden';
      tuckSide();
    },
    present,
    frameShown: () => shown,
    awaitRefresh: () => new Promise((resolve) => {
      refreshWaiters.push(resolve);
      setTimeout(resolve, 50);  // a hidden page has no refreshes
    }),
    output,
    stick,
    timeOfDaySeconds() {
      if (testing && params.has('tod')) return Number(params.get('tod'));
      const now = new Date();
      return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
    },
    wakeSound,
    screenshot: saveScreenshot,
    speaker(divisor, cycles) {
      if (testing) test.speaker.push({ divisor, cycles, soundAllowed: audio.allowed });
    },
    replayStarts(note) {
      say(`Playing the demo ${current.name}; Escape leaves it.` + (note ? ' ' + note : ''));
    },
  };

  // ---- Running games ----
  const again = $('again'), builtin = $('builtin');
  let builtInData = null;   // the page's own data file, to play with again after the player's
  let playerFile = null;    // the name of the player's data file the next or current game uses
  let current = { kind: 'game' };  // what is being played: a game, one 'record'ed, a 'replay'
  // Starts `run` ({ kind, and for a replay its name and bytes }): at once between games, or
  // once the game running has ended.
  function start(run) {
    if (!mod) return;
    if (!running) return play(run);
    nextRun = run;
    mod._webhost_request_restart();
  }
  async function play(run = { kind: 'game' }) {
    if (pendingData) {
      mod.FS.writeFile('/blorp.dat', pendingData);
      pendingData = null;
    }
    running = true;
    current = run;
    if (run.kind === 'record') run.name = nextDemoName();
    if (run.kind === 'replay') mod.FS.writeFile(`${kDemoFolder}/${run.name}`, run.bytes);
    showRecording();
    if (testing) {
      test.playAt.push(performance.now());
      test.runs.push({ kind: run.kind, name: run.name, frame: test.frames.length });
    }
    again.hidden = true;
    builtin.hidden = true;
    lastFrame = null;
    keptFrame = false;
    context2d.clearRect(0, 0, canvas.width, canvas.height);  // no picture of a game before
    canvas.style.visibility = 'visible';
    say(run.kind === 'record' ? 'Recording this game as a demo: its end or Stop downloads it.' : '');
    canvas.focus({ focusVisible: false });
    const stack = mod.stackSave();
    let end;
    try {
      if (run.kind === 'record') {
        const refused = await mod.ccall('webhost_record', 'string', ['string'], [run.name], { async: true });
        end = { blorpEnd: true, code: 1, restart: false, refused };
      } else if (run.kind === 'replay') {
        await mod.ccall('webhost_replay', null, ['string', 'number'], [run.name, digesting ? 1 : 0], { async: true });
      } else {
        await mod.ccall('webhost_play', null, [], [], { async: true });
      }
      end = end || { blorpEnd: true, code: 0, restart: false };
    } catch (e) {
      end = e;
    }
    mod.stackRestore(stack);
    running = false;
    if (!end || !end.blorpEnd) {
      say('The game stopped with an error: ' + end);
      throw end;
    }
    if (run.kind === 'record') run.said = endRecording(run, end);
    if (run.kind === 'replay') {
      mod.FS.unlink(`${kDemoFolder}/${run.name}`);
      run.said = mod.UTF8ToString(mod._webhost_report());
      if (testing) test.replays.push({ name: run.name, report: run.said, restart: end.restart });
    }
    showRecording();
    if (testing) test.ends.push(end);
    if (end.restart) {
      const next = nextRun || { kind: 'game' };
      nextRun = null;
      return play(next);
    }
    ended(end.code, run);
  }
  // The end: the last picture stays, the game's last lines show, and the next game is one
  // key away; a data file of the player's the game refused is named, with the way back.
  function ended(code, run) {
    if (lastFrame) {
      context2d.putImageData(lastFrame, 0, 0);
      canvas.style.visibility = 'visible';
      keptFrame = true;
    }
    tuckSide();
    const written = lines.filter((line) => line.trim()).at(-1) || '';
    if (code !== 0 && playerFile && builtInData && run.kind !== 'replay') {
      say(`Your data file ${playerFile} was rejected: ${written.trim() || 'exit code ' + code}`);
      builtin.hidden = false;
      builtin.focus();
      return;
    }
    if (run.said) say(run.said.split('\n')[0]);
    else say(code === 0 ? 'The game has ended.' : 'The game has ended (exit code ' + code + ').');
    again.hidden = false;
    again.focus();
  }
  again.addEventListener('click', () => { if (!running) play(); });

  // ---- Demos: a game recorded as played, and demos played, as the desktop's --record and
  // --play write and read them ----
  const kDemoFolder = '/demos';
  const record = $('record');
  let demos = 0;  // this page's recordings, numbered as the screenshots are
  function nextDemoName() {
    demos = demos % 9999 + 1;
    return 'blorp' + String(demos).padStart(4, '0') + '.demo';
  }
  // The Record button says what it does now: start a recording, or stop the one running.
  function showRecording() {
    const on = running && current.kind === 'record';
    record.textContent = on ? 'Stop recording' : 'Record';
    record.setAttribute('aria-pressed', String(on));
  }
  record.addEventListener('click', () => {
    if (running && current.kind === 'record') mod._webhost_stop_recording();
    else start({ kind: 'record' });
  });
  // The recorded game's end: its demo closed by the program, downloaded, and the desktop's
  // line for it (what the page says), or why the recording could not start.
  function endRecording(run, end) {
    const text = mod.UTF8ToString(mod._webhost_end_recording(end.restart ? 0 : end.code, digesting ? 1 : 0));
    if (!text) return end.refused ? `No demo recorded: ${end.refused}` : '';
    const file = `${kDemoFolder}/${run.name}`;
    const bytes = mod.FS.readFile(file);
    mod.FS.unlink(file);
    download(run.name, bytes, 'application/octet-stream');
    if (testing) test.recordings.push({ name: run.name, text, size: bytes.length });
    return text;
  }
  // A demo of the player's, picked or dropped: played over whatever is running. One bigger than
  // the page can hold is refused unread, one the replay would refuse before anything is left.
  function useDemo(file) {
    if (!mod) return;
    const most = numbers.demo.maxBytes;
    if (file.size > most) {
      say(`Your demo ${file.name} was not played: it is ${(file.size / (1 << 20)).toFixed(1)} MB, ` +
          `and the page plays demos of at most ${most >> 20} MB.`);
      return;
    }
    // Its name names it in what is said of it, in one line; one no file could have becomes 'demo'.
    const shown = file.name.replace(/[\x00-\x1f\x7f]/g, '?');
    const name = /^\.*$|\//.test(shown) || shown.length > 200 ? 'demo' : shown;
    file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      // Read first as the replay reads it, on the data file the game has (one of the player's
      // still to come is the replay's to judge): a demo refused leaves what runs as it was.
      if (!pendingData) {
        const at = `${kDemoFolder}/${name}`;
        mod.FS.writeFile(at, bytes);
        // Called straight, not by ccall: with the game asleep ccall takes it for an async call.
        const size = mod.lengthBytesUTF8(name) + 1;
        const text = mod._malloc(size);
        mod.stringToUTF8(name, text, size);
        const refusal = mod.UTF8ToString(mod._webhost_check_demo(text));
        mod._free(text);
        mod.FS.unlink(at);
        if (refusal) {
          say(refusal);
          if (testing) test.refusals.push({ name, report: refusal });
          return;
        }
      }
      start({ kind: 'replay', name, bytes });
    }, () => say(`Your demo ${file.name} could not be read.`));
  }
  // A dropped file is a demo or a data file by its first bytes, whatever its name.
  function useDropped(file) {
    if (!mod) return;
    file.slice(0, numbers.demo.headBytes).arrayBuffer().then((head) => {
      const bytes = new Uint8Array(head);
      const at = mod._malloc(bytes.length + 1);
      mod.HEAPU8.set(bytes, at);
      const demo = mod._webhost_is_demo(at, bytes.length);
      mod._free(at);
      if (demo) useDemo(file);
      else useData(file);
    }, () => say(`Your file ${file.name} could not be read.`));
  }
  $('demofile').addEventListener('change', (event) => {
    if (event.target.files.length > 0) useDemo(event.target.files[0]);
    event.target.value = '';
  });
  builtin.addEventListener('click', () => {
    if (running || !builtInData) return;
    pendingData = builtInData;
    playerFile = null;
    notice = '';
    play();
  });

  // A data file of the player's own: the game restarts with it. One larger than any the game
  // could use is refused unread.
  const kMaxDataBytes = 16 << 20;
  function useData(file) {
    if (file.size > kMaxDataBytes) {
      say(`Your data file ${file.name} was not used: it is ${(file.size / (1 << 20)).toFixed(1)} MB, ` +
          `and a data file is at most ${kMaxDataBytes >> 20} MB.`);
      return;
    }
    file.arrayBuffer().then((bytes) => {
      pendingData = new Uint8Array(bytes);
      playerFile = file.name;
      notice = '';
      lines.length = 0;
      lines.push('');
      column = 0;
      panel.textContent = '';
      start({ kind: 'game' });
    }, () => say(`Your data file ${file.name} could not be read.`));
  }
  $('datafile').addEventListener('change', (event) => {
    if (event.target.files.length > 0) useData(event.target.files[0]);
    event.target.value = '';
  });
  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const files = event.dataTransfer && event.dataTransfer.files;
    if (files && files.length > 0) useDropped(files[0]);
  });

  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('shot').addEventListener('click', screenshot);
  const volume = $('volume'), mute = $('mute');
  function showSettings() {
    volume.value = settings.get('volume');
    mute.checked = settings.get('mute');
    applyVolume();
  }
  volume.addEventListener('input', () => { settings.set('volume', Number(volume.value)); applyVolume(); });
  function muteChanged() { settings.set('mute', mute.checked); applyVolume(); }
  mute.addEventListener('change', muteChanged);
  // The mute key does what clicking Mute does.
  function toggleMute() {
    mute.checked = !mute.checked;
    muteChanged();
  }

  // ---- Start: the program and the data together, then the game at once ----
  // index.html began fetching both, and compiling the program, before this script arrived.
  // Only what the game needs before its first wait comes first; the rest waits for it.
  const early = window.blorpEarly || {};
  const data = (early.data || fetch('blorp.dat')
    .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(r.status))))
    .then((b) => new Uint8Array(b), () => null);
  if (typeof window.createBlorp !== 'function') {
    say('The game could not be loaded: blorp.js is missing.');
    return;
  }
  // A server that does not send blorp.wasm as application/wasm defeats the compile while it
  // downloads: the program is then compiled once it is all here.
  const compiled = (early.program || Promise.reject(new Error('not compiled early')))
    .catch(() => fetch('blorp.wasm', { credentials: 'same-origin' })
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error('blorp.wasm: ' + r.status))))
      .then((bytes) => WebAssembly.compile(bytes)));
  let failed;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const program = Promise.race([failure, window.createBlorp({
    blorpPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports)
        .then((instance) => receive(instance, module))).catch(failed);
      return {};
    },
  })]);
  Promise.all([program, data]).then(([loaded, bytes]) => {
    mod = loaded;
    numbers = JSON.parse(mod.UTF8ToString(mod._webhost_numbers()));
    test.numbers = numbers;
    canvas.width = numbers.picture.width;
    canvas.height = numbers.picture.height;
    for (const [name, value] of Object.entries(numbers.keyDoings)) keyDoings[value] = name;
    builtInData = bytes;
    mod.FS.mkdir(kDemoFolder);
    if (bytes) mod.FS.writeFile('/blorp.dat', bytes);
    else notice = 'The data file blorp.dat could not be downloaded. Drop one on the page to play.';
    play();
    // The game is now in its speed measurement, waiting for the clock: the settings, the
    // picture's place and the panel's first layout fit in that wait.
    settings.load();
    showSettings();
    showSide();
    if (!hintAsked && firstGesture) showHint(true);
    resizes.observe(document.documentElement);
    if ('serviceWorker' in navigator && !params.has('nosw')) {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }, (error) => say('The game could not be loaded: ' + error));
})();
