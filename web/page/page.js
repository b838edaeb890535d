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

  // PC keys: [character, scan code]. Printable ASCII goes by its character.
  const special = {
    Enter: [13, 0x1C], Escape: [27, 0x01], Backspace: [8, 0x0E], Tab: [9, 0x0F],
    ArrowUp: [0, 0x48], ArrowDown: [0, 0x50], ArrowLeft: [0, 0x4B], ArrowRight: [0, 0x4D],
    Home: [0, 0x47], End: [0, 0x4F], PageUp: [0, 0x49], PageDown: [0, 0x51],
    Insert: [0, 0x52], Delete: [0, 0x53], F11: [0, 0x85], F12: [0, 0x86],
  };
  for (let n = 1; n <= 10; ++n) special['F' + n] = [0, 0x3B + n - 1];
  const kWithScan = 1, kPrintable = 2, kLoneModifier = 3;

  const keyEvents = [];
  let wake = null;

  function queueKey(kind, ch, scan) {
    keyEvents.push((kind << 16) | (ch << 8) | scan);
    if (wake) wake();
  }

  let audio = null;
  function startAudio() {
    if (!audio && window.AudioContext) audio = { context: new AudioContext(), next: 0, sources: new Set() };
    if (audio && audio.context.state === 'suspended') audio.context.resume();
  }

  canvas.addEventListener('keydown', (event) => {
    startAudio();  // sound may start only after a gesture of the reader's
    const known = special[event.key];
    if (event.ctrlKey || event.altKey || event.metaKey) {
      if (!['Control', 'Alt', 'Meta'].includes(event.key) || event.repeat) return;
      queueKey(kLoneModifier, 0, 0);
      return;
    }
    if (known) {
      queueKey(kWithScan, known[0], known[1]);
    } else if (event.key === 'Shift') {
      if (!event.repeat) queueKey(kLoneModifier, 0, 0);
    } else if (event.key.length === 1 && event.key.charCodeAt(0) >= 32 && event.key.charCodeAt(0) < 127) {
      queueKey(kPrintable, event.key.charCodeAt(0), 0);
    } else {
      return;
    }
    event.preventDefault();  // F1 is the magazine's, not the browser's help
  });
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
    showPixels(rgba, x, y, width, height) {
      context2d.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), x, y);
      ++lumo.frames;
      if (lumo.frames === 1) {
        lumo.firstFrameMs = performance.now();  // since the page's navigation began
        status.textContent = '';
      }
    },
    waitingForKey: false,  // the program waits in a key poll now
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
    takeKeyEvent() { return keyEvents.length > 0 ? keyEvents.shift() : -1; },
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
