// The page's side of the magazine: fetches the magazine directory into the
// program's file system, draws the pictures the program hands over, shows
// the screen's text beside them, queues the keyboard's (and the on-screen
// keys') keys as PC keys, plays the module player's sound and offers what
// the reader takes away. lumo.js (the program) loads after this.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  // Desynchronized: the canvas hands its changes to the display compositor
  // itself instead of through the page's frame: an idle tab whose only
  // change is the cursor's blink costs about half the CPU (docs/web.md).
  const context2d = canvas.getContext('2d', { alpha: false, desynchronized: true });
  // The VGA cursor: a canvas of the underline's few pixels over the screen's
  // cell, lit or dark on the card's schedule. Each edge is then one tiny
  // desynchronized canvas update and no turn of the program; the screen's
  // canvas is untouched between the program's own changes.
  const cursorCanvas = document.getElementById('cursor');
  let cursorContext = null;
  const status = document.getElementById('status');
  const downloads = document.getElementById('downloads');
  const textLines = document.getElementById('text');
  // The build's file names (content-hashed) by their plain names.
  const files = JSON.parse(document.getElementById('files').textContent);
  const fileName = (name) => files[name] || name;
  const magazine = {};  // name -> bytes, as fetched

  // Key events go to the program as they came (the modifiers, the key and
  // its code); the program makes them PC keys (platform/web/dom_keys.cpp).
  const keyEvents = [];
  let wake = null;

  function queueKey(key, code, shift, ctrl, alt) {
    keyEvents.push(String((shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0)) + key + '\n' + code);
    ++lumo.keysSent;
    stirred();
    if (wake) wake();
  }

  // Web Audio: the context is made at the reader's first key (a browser lets
  // sound start only after a gesture) and suspended whenever nothing has
  // played for a second. A running context renders silence without end:
  // that cost an idle tab 4 % of a core (its renderer and the audio
  // service), where a suspended one costs nothing. Resuming needs no new
  // gesture once the context has run.
  let audio = null;
  function startAudio() {
    if (audio || !window.AudioContext) return;
    audio = { context: new AudioContext(), next: 0, sources: new Set(), tones: 0, ran: false, parked: false, parking: null };
    const started = () => {
      if (audio.context.state !== 'running' || audio.ran) return;
      audio.ran = true;
      parkAudioSoon();  // nothing to play yet
    };
    audio.context.onstatechange = started;
    started();  // a browser may start it at once
  }
  // Whether sound can be played: the context has run (it was allowed to).
  const audioAllowed = () => audio !== null && audio.ran && audio.context.state !== 'closed';
  function unparkAudio() {
    clearTimeout(audio.parking);
    audio.parking = null;
    if (!audio.parked) return;
    audio.parked = false;
    audio.context.resume();
  }
  function parkAudioSoon() {
    clearTimeout(audio.parking);
    audio.parking = setTimeout(() => {
      audio.parking = null;
      if (audio.parked || audio.sources.size > 0 || audio.tones > 0) return;
      audio.parked = true;
      audio.context.suspend();
    }, 1000);
  }

  // Typing goes to something else only in what takes text.
  const takesText = (element) => element instanceof Element &&
    (element.isContentEditable || element.closest('input, textarea, select, [contenteditable]') !== null);

  // The browser keeps its own chords (the system's Meta ones, and Ctrl with
  // these: reload, tabs, windows, the address bar, find, zoom), and Ctrl
  // with anything while text is selected (copying it).
  const browserCtrlKeys = new Set(['r', 't', 'w', 'n', 'q', 'l', 'f', '+', '-', '=', '0']);
  const modifierKeys = ['Shift', 'Control', 'Alt'];
  // The magazine has the keyboard wherever the page's focus is (a link just
  // clicked, the page's text), but in a field that takes text. Tab moves
  // the focus as on any page: the magazine reads no Tab, and a keyboard
  // reader gets out of the screen to the downloads.
  document.addEventListener('keydown', (event) => {
    if (takesText(event.target) || event.key === 'Tab') return;
    if (event.metaKey || event.isComposing) return;
    if (event.ctrlKey && !event.altKey && browserCtrlKeys.has(event.key.toLowerCase())) return;
    if (event.ctrlKey && !document.getSelection().isCollapsed) return;
    const modifier = modifierKeys.includes(event.key);
    if (modifier && event.repeat) return;
    startAudio();  // sound may start only after a gesture of the reader's
    queueKey(event.key, event.code, event.shiftKey, event.ctrlKey, event.altKey);
    if (!modifier) event.preventDefault();  // F1 is the magazine's, not the browser's help
  });
  // Where the reader looks: the program reads it at every turn of a wait
  // (the cursor blinks only while the magazine has the keyboard, in a
  // visible tab).
  let windowFocused = true;  // the browser's window has the system's focus
  function attentionChanged() {
    stirredMs = performance.now();
    lumo.focused = windowFocused && !takesText(document.activeElement);
    lumo.visible = document.visibilityState === 'visible';
    blinkCursor();
    if (wake) wake();
  }
  document.addEventListener('focusin', attentionChanged);
  document.addEventListener('focusout', () => setTimeout(attentionChanged));  // once the focus has moved
  window.addEventListener('focus', () => { windowFocused = true; attentionChanged(); });
  window.addEventListener('blur', () => { windowFocused = false; attentionChanged(); });
  document.addEventListener('visibilitychange', attentionChanged);

  // The cursor's blink, as platform/blink_schedule.cpp counts it: the card's
  // 70 frames a second from the monotonic clock's zero (the program's clock
  // too), lit for 8 frames, dark for 8. It stands lit while the magazine has
  // not the keyboard or the tab is hidden, and runs no timer then.
  const kUsPerSecond = 1e6, kVgaFramesPerSecond = 70, kCursorFrames = 8;
  const frameAt = (us) => Math.floor(us * kVgaFramesPerSecond / kUsPerSecond);
  const frameStartUs = (frame) => Math.ceil(frame * kUsPerSecond / kVgaFramesPerSecond);
  // As a desktop's text caret, it also stops blinking and stands lit (at
  // rest) once the reader has left the page alone for a while: no key, no
  // change of the screen, no change of where the reader looks for 10 s (or
  // the seconds of the page's `?blink-timeout=`); the next of them
  // blinks it again. Each edge costs Chromium a frame (docs/web.md).
  const blinkTimeoutMs = (() => {
    const seconds = Number(new URLSearchParams(location.search).get('blink-timeout'));
    return seconds > 0 ? seconds * 1000 : 10000;
  })();
  let stirredMs = performance.now();  // the last key, change of the screen or of where the reader looks
  function stirred() {
    stirredMs = performance.now();
    if (lumo.cursorResting) blinkCursor();
  }
  let cursor = null;  // { lit, dark: ImageData } while the screen has a cursor
  let cursorTimer = null;
  function blinkCursor() {
    if (cursorTimer !== null) clearTimeout(cursorTimer);
    cursorTimer = null;
    lumo.cursorBlinking = false;
    lumo.cursorResting = false;
    if (!cursor) return;
    const nowMs = performance.now();
    const restMs = stirredMs + blinkTimeoutMs;
    lumo.cursorResting = lumo.focused && lumo.visible && !lumo.ended && nowMs >= restMs;
    const blinking = lumo.focused && lumo.visible && !lumo.ended && !lumo.cursorResting;
    const nowUs = Math.floor(nowMs * 1000);  // as the program reads it
    const frame = frameAt(nowUs);
    const lit = !blinking || Math.floor(frame / kCursorFrames) % 2 === 0;
    if (lit !== lumo.cursorLit) {
      cursorContext.putImageData(lit ? cursor.lit : cursor.dark, 0, 0);
      lumo.cursorLit = lit;
      ++lumo.cursorEdges;
    }
    lumo.cursorBlinking = blinking;
    if (!blinking) return;
    // The next edge, or the rest if it comes first. Whole milliseconds
    // rounded up: a timer's delay is truncated, and one that fires early
    // would find the old phase.
    const edgeMs = frameStartUs((Math.floor(frame / kCursorFrames) + 1) * kCursorFrames) / 1000;
    cursorTimer = setTimeout(blinkCursor, Math.ceil(Math.min(edgeMs, restMs) - performance.now()));
  }
  canvas.addEventListener('pointerdown', () => { canvas.focus(); startAudio(); });
  // A click elsewhere (a download, the page's text) gives the focus back to
  // the screen, but not from a field that takes text or away from a selection.
  document.addEventListener('click', (event) => {
    if (takesText(event.target) || takesText(document.activeElement)) return;
    if (!document.getSelection().isCollapsed) return;
    canvas.focus({ preventScroll: true });
  });

  // The on-screen keys: sent on the touch itself (no wait for the click),
  // and on a click without one (a screen reader's or a mouse's). The focus
  // stays where it was.
  const keys = document.getElementById('keys');
  // The key event the keyboard gives for the button's key ("any key": a
  // lone Shift, a press that queues nothing).
  function pressButton(button) {
    startAudio();
    queueKey(button.dataset.key, button.dataset.code, button.dataset.key === 'Shift', false, false);
  }
  let touched = null;
  keys.addEventListener('pointerdown', (event) => {
    const button = event.target.closest('button[data-key]');
    if (!button) return;
    event.preventDefault();
    touched = button;
    pressButton(button);
  });
  keys.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-key]');
    if (!button) return;
    if (touched === button) touched = null;
    else pressButton(button);
  });
  const touchScreen = () => navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  document.documentElement.classList.toggle('touch', touchScreen());

  // The screen's text: one line a row, changed only where the screen changed.
  const lineOf = [];
  for (let row = 0; row < 25; ++row) lineOf.push(textLines.appendChild(document.createElement('p')));
  function showLine(row, text, bar) {
    const line = lineOf[row - 1];
    line.textContent = text;
    line.classList.toggle('bar', bar);
    if (bar) {
      const said = line.appendChild(document.createElement('span'));
      said.className = 'unseen';
      said.textContent = ' (highlighted)';
    }
  }

  // What a reader needs to know of each file the magazine leaves behind.
  const dosrun = (command, more = '') => `a program of the emulated PC: ${more}` +
    `<code>dosrun --play '${command}'</code> runs it (see below).`;
  const notes = {
    'lumo01.asc': 'the plain-text edition, made here by textedition. Its text is in code page 437, the PC\'s ' +
      'character set of 1996: <code>iconv -f CP437 -t UTF-8 lumo01.asc | less</code> reads it in a terminal of today.',
    'bv.exe': dosrun('bv.exe rv.sac', 'BLOODVIEW, the picture viewer; with rv.sac from data.dat beside it, '),
    'pv.exe': dosrun('pv.exe 1.gif', 'Pictureview, the GIF viewer (a key ends it); with 1.gif from data.dat beside it, '),
    'cp.EXE': dosrun('cp.EXE 2.S3M', 'Cubic Player, the module player (Escape ends it); with a module from data.dat beside it, '),
    'dos4gw.exe': 'the module player\'s run-time of old, which cp.EXE looks for beside it.',
  };
  const noteOf = (name) => notes[name] ||
    (/\.doc$/.test(name) ? 'a few lines on the program beside it, in code page 437 (read it with iconv as lumo01.asc).' :
      'a copy the magazine made.');

  function offer(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = name;
    const item = document.createElement('li');
    item.className = 'taken';
    const note = document.createElement('span');
    note.innerHTML = ': ' + noteOf(name);
    item.append(link, note);
    downloads.append(item);
  }

  function litPixel(rgba) {
    for (let i = 0; i < rgba.length; i += 4) if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return true;
    return false;
  }

  const lumo = {
    frames: 0,
    keysSent: 0,  // keys the page has handed the magazine (the tests count them)
    audioFramesQueued: 0,
    ended: false,
    exitCode: null,
    // The picture is 720x400 in text mode and 640x400 in mode 13h; the
    // canvas keeps its 4:3 on the page either way. changed: the display
    // changed (not only the blinking cells' phase).
    showPixels(rgba, x, y, width, height, pictureWidth, pictureHeight, changed) {
      if (changed) stirred();
      if (canvas.width !== pictureWidth || canvas.height !== pictureHeight) {
        canvas.width = pictureWidth;
        canvas.height = pictureHeight;
      }
      context2d.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), x, y);
      ++lumo.frames;
      if (lumo.frames === 1) status.textContent = '';
      // The first frame a reader sees something in, not the first black one.
      if (lumo.firstFrameMs === undefined && litPixel(rgba)) lumo.firstFrameMs = performance.now();  // since navigation began
    },
    // The cursor over the canvas: at (x, y) of the picture, width x height,
    // its pixels lit and dark (RGBA); width 0 while the screen has none.
    showCursor(x, y, width, height, lit, dark, pictureWidth, pictureHeight) {
      lumo.cursorLit = null;
      stirredMs = performance.now();
      if (width === 0) {
        cursor = null;
        cursorCanvas.hidden = true;
        blinkCursor();
        return;
      }
      if (cursorCanvas.width !== width || cursorCanvas.height !== height || !cursorContext) {
        cursorCanvas.width = width;
        cursorCanvas.height = height;
        cursorContext = cursorCanvas.getContext('2d', { alpha: false, desynchronized: true });
      }
      const place = cursorCanvas.style;
      place.left = `${x / pictureWidth * 100}%`;
      place.top = `${y / pictureHeight * 100}%`;
      place.width = `${width / pictureWidth * 100}%`;
      place.height = `${height / pictureHeight * 100}%`;
      cursor = { lit: new ImageData(new Uint8ClampedArray(lit), width, height),
        dark: new ImageData(new Uint8ClampedArray(dark), width, height) };
      cursorCanvas.hidden = false;
      blinkCursor();
    },
    cursorLit: null,  // the cursor's phase as shown (null: no cursor)
    cursorEdges: 0,  // its phase changes shown (the tests count them)
    cursorBlinking: false,  // a timer waits for the cursor's next edge
    cursorResting: false,  // it stands lit for want of the reader's doing (the tests and the benchmark wait for it)
    waitingForKey: false,  // the program waits in a key poll now
    focused: false,
    visible: document.visibilityState === 'visible',
    waitForEvent(timeoutMs, forKey) {
      if (keyEvents.length > 0) return Promise.resolve();
      lumo.waitingForKey = forKey;
      lumo.wakeMs = timeoutMs;  // the wait's timer (negative: none), for the tests
      return new Promise((resolve) => {
        let timer = null;
        wake = () => { wake = null; lumo.waitingForKey = false; if (timer !== null) clearTimeout(timer); resolve(); };
        // Whole milliseconds: a timer's delay is truncated to them, and one
        // that fires early wakes the program before the moment it wants.
        if (timeoutMs >= 0) timer = setTimeout(wake, Math.ceil(timeoutMs));
      });
    },
    takeKeyEvent() { return keyEvents.length > 0 ? keyEvents.shift() : null; },
    offerFile(path) { offer(path.slice(path.lastIndexOf('/') + 1), Module.FS.readFile(path)); },
    showLine,
    programEnded(code) {
      lumo.ended = true;
      lumo.exitCode = code;
      blinkCursor();  // stands lit: nothing more is asked of the reader
      status.textContent = 'The magazine has ended. Reload the page to read it again.';
    },
    beep() {
      if (!audioAllowed()) return;
      unparkAudio();
      const tone = audio.context.createOscillator();
      tone.type = 'square';
      tone.frequency.value = 800;
      tone.connect(audio.context.destination);
      ++audio.tones;
      tone.onended = () => { --audio.tones; parkAudioSoon(); };
      tone.start();
      tone.stop(audio.context.currentTime + 0.1);
    },
    // The state of the page's sound: none (no key yet), running or suspended.
    get audioState() { return audio ? audio.context.state : 'none'; },
    audioOpen(sampleRate) {
      if (!audioAllowed()) return false;
      unparkAudio();
      audio.rate = sampleRate;
      audio.next = 0;
      return true;
    },
    audioQueue(samples, frames) {
      unparkAudio();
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
      source.onended = () => {
        audio.sources.delete(source);
        if (audio.sources.size === 0) parkAudioSoon();
      };
    },
    audioQueuedFrames() {
      return Math.max(0, Math.round((audio.next - audio.context.currentTime) * audio.rate));
    },
    audioStop() {
      for (const source of audio.sources) source.stop();
      audio.sources.clear();
      audio.next = 0;
      parkAudioSoon();
    },
  };

  window.Module = {
    lumo,
    arguments: ['/magazine'],
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    locateFile: (name) => fileName(name),
    preRun: [() => {
      Module.addRunDependency('magazine');
      Promise.all(['data.dat', 'kvx.com'].map((name) =>
        fetch(fileName(name)).then((response) => {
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

  // A copy for reading offline and for installing the page as an app
  // (sw.js), made once the page has loaded; none from a file: URL.
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((error) => console.warn('no offline copy: ' + error.message));
    });
  }
})();
