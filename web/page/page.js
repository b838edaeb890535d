// The page's side of the magazine: fetches the magazine directory into the
// program's file system, draws the pictures the program hands over, queues
// the keyboard's keys as PC keys, plays the module player's sound and
// offers what the reader takes away. lumo.js (the program) loads after this.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  // Desynchronized: the canvas hands its changes to the display compositor
  // itself instead of through the page's frame: an idle tab whose only
  // change is the cursor's blink costs about half the CPU (docs/web.md).
  const context2d = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const status = document.getElementById('status');
  const downloads = document.getElementById('downloads');
  const magazine = {};  // name -> bytes, as fetched

  // Key events go to the program as they came (the modifiers, the key and
  // its code); the program makes them PC keys (platform/web/dom_keys.cpp).
  const keyEvents = [];
  let wake = null;

  function queueKey(key, code, shift, ctrl, alt) {
    keyEvents.push(String((shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0)) + key + '\n' + code);
    if (wake) wake();
  }

  let audio = null;
  function startAudio() {
    if (!audio && window.AudioContext) audio = { context: new AudioContext(), next: 0, sources: new Set() };
    if (audio && audio.context.state === 'suspended') audio.context.resume();
  }

  // The browser keeps its own chords (the system's Meta ones, and Ctrl with
  // these: reload, tabs, windows, the address bar, find, zoom).
  const browserCtrlKeys = new Set(['r', 't', 'w', 'n', 'q', 'l', 'f', '+', '-', '=', '0']);
  const modifierKeys = ['Shift', 'Control', 'Alt'];
  canvas.addEventListener('keydown', (event) => {
    startAudio();  // sound may start only after a gesture of the reader's
    if (event.metaKey || event.isComposing) return;
    if (event.ctrlKey && !event.altKey && browserCtrlKeys.has(event.key.toLowerCase())) return;
    const modifier = modifierKeys.includes(event.key);
    if (modifier && event.repeat) return;
    queueKey(event.key, event.code, event.shiftKey, event.ctrlKey, event.altKey);
    if (!modifier) event.preventDefault();  // F1 is the magazine's, not the browser's help
  });
  // Where the reader looks: the program reads it at every turn of a wait
  // (the cursor blinks only on the focused canvas of a visible tab).
  let windowFocused = true;  // the browser's window has the system's focus
  function attentionChanged() {
    lumo.focused = windowFocused && document.activeElement === canvas;
    lumo.visible = document.visibilityState === 'visible';
    if (wake) wake();
  }
  canvas.addEventListener('focus', attentionChanged);
  canvas.addEventListener('blur', attentionChanged);
  window.addEventListener('focus', () => { windowFocused = true; attentionChanged(); });
  window.addEventListener('blur', () => { windowFocused = false; attentionChanged(); });
  document.addEventListener('visibilitychange', attentionChanged);
  canvas.addEventListener('pointerdown', () => { canvas.focus(); startAudio(); });

  function offer(name, bytes, note) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = name;
    const item = document.createElement('li');
    item.className = 'taken';
    item.append(link);
    if (note) item.append(' ' + note);
    downloads.append(item);
  }

  const lumo = {
    frames: 0,
    audioFramesQueued: 0,
    ended: false,
    exitCode: null,
    // The picture is 720x400 in text mode and 640x400 in mode 13h; the
    // canvas keeps its 4:3 on the page either way.
    showPixels(rgba, x, y, width, height, pictureWidth, pictureHeight) {
      if (canvas.width !== pictureWidth || canvas.height !== pictureHeight) {
        canvas.width = pictureWidth;
        canvas.height = pictureHeight;
      }
      context2d.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), x, y);
      ++lumo.frames;
      if (lumo.frames === 1) {
        lumo.firstFrameMs = performance.now();  // since the page's navigation began
        status.textContent = '';
      }
    },
    waitingForKey: false,  // the program waits in a key poll now
    focused: false,
    visible: document.visibilityState === 'visible',
    waitForEvent(timeoutMs, forKey) {
      if (keyEvents.length > 0) return Promise.resolve();
      lumo.waitingForKey = forKey;
      return new Promise((resolve) => {
        let timer = null;
        wake = () => { wake = null; lumo.waitingForKey = false; if (timer !== null) clearTimeout(timer); resolve(); };
        // Whole milliseconds: a timer's delay is truncated to them, and one
        // that fires early wakes the program before the moment it wants.
        if (timeoutMs >= 0) timer = setTimeout(wake, Math.ceil(timeoutMs));
      });
    },
    takeKeyEvent() { return keyEvents.length > 0 ? keyEvents.shift() : null; },
    offerFile(path, note = '(copied by the magazine)') {
      offer(path.slice(path.lastIndexOf('/') + 1), Module.FS.readFile(path), note);
    },
    programEnded(code) {
      lumo.ended = true;
      lumo.exitCode = code;
      status.textContent = 'The magazine has ended. Reload the page to read it again.';
    },
    beep() {
      if (!audio || audio.context.state !== 'running') return;
      const tone = audio.context.createOscillator();
      tone.type = 'square';
      tone.frequency.value = 800;
      tone.connect(audio.context.destination);
      tone.start();
      tone.stop(audio.context.currentTime + 0.1);
    },
    audioOpen(sampleRate) {
      if (!audio || audio.context.state !== 'running') return false;
      audio.rate = sampleRate;
      audio.next = 0;
      return true;
    },
    audioQueue(samples, frames) {
      const ctx = audio.context;
      const buffer = ctx.createBuffer(2, frames, audio.rate);
      const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
      for (let i = 0; i < frames; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      const start = Math.max(audio.next, ctx.currentTime + 0.01);
      source.start(start);
      audio.next = start + frames / audio.rate;
      lumo.audioFramesQueued += frames;
      audio.sources.add(source);
      source.onended = () => audio.sources.delete(source);
    },
    audioQueuedFrames() {
      return Math.max(0, Math.round((audio.next - audio.context.currentTime) * audio.rate));
    },
    audioStop() {
      for (const source of audio.sources) source.stop();
      audio.sources.clear();
      audio.next = 0;
    },
  };

  window.Module = {
    lumo,
    arguments: ['/magazine'],
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [() => {
      Module.addRunDependency('magazine');
      Promise.all(['data.dat', 'kvx.com'].map((name) =>
        fetch(name).then((response) => {
          if (!response.ok) throw new Error(name + ': ' + response.status);
          return response.arrayBuffer();
        }).then((bytes) => { magazine[name] = new Uint8Array(bytes); })))
        .then(() => {
          Module.FS.mkdir('/magazine');
          for (const name of Object.keys(magazine)) Module.FS.writeFile('/magazine/' + name, magazine[name]);
          Module.removeRunDependency('magazine');
          canvas.focus();
        })
        .catch((error) => { status.textContent = 'The magazine could not be loaded: ' + error.message; });
    }],
  };
})();
