// cubrix's web page: one run of the program at a time on an xterm.js
// terminal, and what the program's console services ask of the page (as
// Module.cubrixPage): the widget's size, cursor and output, the keys, the
// tones, the pointer's buttons and the end of a run.
'use strict';

(function () {
  const screenElement = document.getElementById('screen');
  const keysElement = document.getElementById('keys');
  const statusElement = document.getElementById('status');
  const runAgainButton = document.getElementById('run-again');
  const muteButton = document.getElementById('mute');

  // The screen is 80 x 25 unless the page's address asks for another size
  // (?columns=C&rows=R), as a page that embeds cubrix may.
  const query = new URLSearchParams(window.location.search);
  function sizeAsked(name, fallback, least, most) {
    const value = Number.parseInt(query.get(name), 10);
    return Number.isInteger(value) && value >= least && value <= most ? value : fallback;
  }
  const columns = sizeAsked('columns', 80, 20, 250);
  const rows = sizeAsked('rows', 25, 2, 100);

  // --- Sound ---------------------------------------------------------------
  // One square wave at a time, at the frequency the program asks for, until
  // the next tone or the speaker is switched off. Changes are placed on the
  // audio clock a lead ahead, 80 ms, which every engine plays on time (at
  // 40 ms WebKit's changes come late), and moved on by the program's waits,
  // so a tone lasts exactly as long as the waits it sounds through, whatever
  // the timers' jitter. With the speaker off a while the context is
  // suspended, so an idle page plays no silence; a key or a tap wakes it
  // ahead of the tone it may bring.
  // Every start, change and stop goes into window.cubrixAudioLog, times in
  // milliseconds of the audio clock, and window.cubrixAudioTap is an
  // AnalyserNode that hears the tones before the mute does.
  const muteKey = 'cubrix-muted';
  function storedMuted() {
    try {
      return window.localStorage.getItem(muteKey) === '1';
    } catch (error) {
      return false;
    }
  }
  function storeMuted(muted) {
    try {
      window.localStorage.setItem(muteKey, muted ? '1' : '0');
    } catch (error) {
      // A page without storage forgets the choice; the sound obeys it still.
    }
  }

  const audio = (function () {
    const leadSeconds = 0.08;
    // A tone that follows a stop at once (Ctrl-C's and the notice's) goes
    // on from it, or from the audio clock if that has passed it: WebKit's
    // clock can run ahead of the output by most of the lead as a tone
    // starts, and a fresh lead would open a gap between the two.
    const seamMilliseconds = 30;
    const idleMilliseconds = 2000;
    const loudness = 0.08;
    const log = [];
    window.cubrixAudioLog = log;
    window.cubrixAudioTap = null;
    let context = null;
    let tap = null;
    let volume = null;
    let oscillator = null;
    let clock = 0;
    let stoppedAt = -Infinity;
    let idleTimer = null;
    let muted = storedMuted();

    function ready() {
      if (context === null) {
        const AudioContextClass = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextClass) {
          return null;
        }
        context = new AudioContextClass();
        tap = context.createAnalyser();
        tap.fftSize = 2048;
        volume = context.createGain();
        volume.gain.value = muted ? 0 : loudness;
        tap.connect(volume);
        volume.connect(context.destination);
        window.cubrixAudioTap = tap;
      }
      return context;
    }
    function record(event, hertz) {
      log.push({ event: event, hertz: hertz, type: 'square', at: clock * 1000 });
    }
    // Running while tones may come; suspended once the speaker has been off
    // for a while and the last stop has played.
    function wake(c) {
      if (c.state === 'suspended') {
        c.resume().catch(() => {});
      }
      if (idleTimer !== null) {
        window.clearTimeout(idleTimer);
      }
      idleTimer = window.setTimeout(() => {
        idleTimer = null;
        if (c.state !== 'running') {
          return;
        }
        if (oscillator === null && c.currentTime > clock) {
          c.suspend().catch(() => {});
        } else {
          wake(c);
        }
      }, idleMilliseconds);
    }

    return {
      // Browsers let a page sound only after a key or a tap.
      unlock() {
        const c = ready();
        if (c !== null) {
          wake(c);
        }
      },
      tone(hertz) {
        const c = ready();
        if (c === null) {
          return;
        }
        wake(c);
        if (oscillator !== null) {
          oscillator.frequency.setValueAtTime(hertz, clock);
          record('frequency', hertz);
          return;
        }
        const sinceStop = performance.now() - stoppedAt;
        if (sinceStop < seamMilliseconds) {
          clock = Math.max(clock + sinceStop / 1000, c.currentTime);
        } else {
          clock = Math.max(clock, c.currentTime + leadSeconds);
        }
        oscillator = c.createOscillator();
        oscillator.type = 'square';
        oscillator.frequency.setValueAtTime(hertz, clock);
        oscillator.connect(tap);
        oscillator.start(clock);
        record('start', hertz);
      },
      off() {
        if (oscillator === null) {
          return;
        }
        oscillator.stop(clock);
        record('stop', null);
        oscillator = null;
        stoppedAt = performance.now();
      },
      wait(milliseconds) {
        if (oscillator !== null) {
          clock += milliseconds / 1000;
        }
        return new Promise((resolve) => window.setTimeout(resolve, milliseconds));
      },
      get muted() {
        return muted;
      },
      set muted(value) {
        muted = value;
        storeMuted(value);
        if (volume !== null) {
          volume.gain.value = muted ? 0 : loudness;
        }
      },
    };
  })();

  function showMute() {
    muteButton.setAttribute('aria-pressed', audio.muted ? 'true' : 'false');
    muteButton.textContent = audio.muted ? 'Sound: off' : 'Sound: on';
  }
  muteButton.addEventListener('click', () => {
    audio.muted = !audio.muted;
    showMute();
  });
  showMute();
  document.addEventListener('keydown', () => audio.unlock(), true);
  document.addEventListener('pointerdown', () => audio.unlock(), true);

  // --- Pointer -------------------------------------------------------------
  // The mouse driver's button state, one bit per button held as the last
  // pointer event said (1 left, 2 right, 4 middle, as on the PC). A wait
  // for a change sleeps until the next event.
  const pointer = { buttons: 0, waiters: [] };
  function buttonsSeen(buttons) {
    if (buttons === pointer.buttons) {
      return;
    }
    pointer.buttons = buttons;
    const waiters = pointer.waiters;
    pointer.waiters = [];
    waiters.forEach((wake) => wake());
  }
  for (const type of ['pointerdown', 'pointerup', 'pointercancel', 'pointermove']) {
    window.addEventListener(type, (event) => buttonsSeen(event.buttons & 7), true);
  }
  // A release outside a window that lost the focus never reaches the page.
  window.addEventListener('blur', () => buttonsSeen(0));

  // --- Runs ----------------------------------------------------------------
  let current = null;
  // The font's size as last fitted to the window, for the next run's widget.
  let fontSize = 16;

  function showEnd(status) {
    statusElement.textContent = 'cubrix ended with status ' + status;
    runAgainButton.hidden = false;
  }

  function makeRun() {
    const term = new Terminal({
      cols: columns,
      rows: rows,
      scrollback: 0,
      fontSize: fontSize,
      fontFamily: 'monospace',
      cursorBlink: false,
      customGlyphs: true,
      screenReaderMode: true,
      theme: { background: '#000000', foreground: '#c0c0c0', cursor: '#c0c0c0' },
    });
    term.open(screenElement);
    const textarea = screenElement.querySelector('textarea');
    if (textarea) {
      textarea.setAttribute('aria-label', 'cubrix keyboard input');
    }

    // The keys as the widget sends them, one chunk per key press or paste,
    // in UTF-8; the program takes them when it asks.
    const encoder = new TextEncoder();
    const chunks = [];
    let chunkWaiter = null;
    let waitedForKey = false;
    let ended = false;
    function send(data) {
      if (ended) {
        return;
      }
      chunks.push(encoder.encode(data));
      if (chunkWaiter !== null) {
        const wake = chunkWaiter;
        chunkWaiter = null;
        wake();
      }
    }
    term.onData(send);

    const page = {
      columns: () => columns,
      rows: () => rows,
      cursorColumn: () => term.buffer.active.cursorX + 1,
      cursorRow: () => term.buffer.active.cursorY + 1,
      write: (bytes) => term.write(bytes),
      chunkLength: () => (chunks.length > 0 ? chunks[0].length : -1),
      takeChunk: () => chunks.shift(),
      chunkArrived: () => {
        // When the run first waits for a key, its first prompt is written.
        if (!waitedForKey) {
          waitedForKey = true;
          performance.mark('cubrix-first-key-wait');
        }
        return new Promise((resolve) => {
          chunkWaiter = resolve;
        });
      },
      tone: (hertz) => audio.tone(hertz),
      speakerOff: () => audio.off(),
      wait: (milliseconds) => audio.wait(milliseconds),
      hidePointer: () => screenElement.classList.add('pointer-hidden'),
      buttons: () => pointer.buttons,
      pointerChanged: () => new Promise((resolve) => pointer.waiters.push(resolve)),
      ended: (status) => {
        ended = true;
        chunks.length = 0;
        showEnd(status);
      },
    };
    createCubrix({
      cubrixPage: page,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    }).catch((error) => {
      ended = true;
      statusElement.textContent = 'cubrix could not start: ' + error;
      console.error(error);
    });

    return {
      term: term,
      send: send,
      stop() {
        ended = true;
        term.dispose();
        screenElement.classList.remove('pointer-hidden');
      },
    };
  }

  function startRun() {
    if (current !== null) {
      fontSize = current.term.options.fontSize;
      current.stop();
    }
    statusElement.textContent = '';
    runAgainButton.hidden = true;
    current = makeRun();
    fitFont(0);
    current.term.focus();
  }

  runAgainButton.addEventListener('click', startRun);
  // A tap on the screen brings up the system keyboard.
  screenElement.addEventListener('click', () => current.term.focus());

  // --- On-screen keys ------------------------------------------------------
  // They send what the widget sends for the same keys.
  const onScreenKeys = [
    ['1', '1'], ['2', '2'], ['3', '3'], ['4', '4'], ['5', '5'],
    ['6', '6'], ['7', '7'], ['8', '8'], ['9', '9'], ['0', '0'],
    ['-', '-', 'Minus'],
    ['\u232b', '\x7f', 'Backspace'],
    ['\u2190', '\x1b[D', 'Left'],
    ['\u2192', '\x1b[C', 'Right'],
    ['Enter', '\r', 'Enter'],
    ['Esc', '\x1b', 'Esc'],
    ['Ctrl-C', '\x03', 'Ctrl-C'],
  ];
  for (const [label, data, name] of onScreenKeys) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.setAttribute('aria-label', name || label);
    button.dataset.key = name || label;
    // The keyboard's focus stays where it was.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      audio.unlock();
      current.send(data);
    });
    keysElement.appendChild(button);
  }

  // --- Size ----------------------------------------------------------------
  // The font is scaled so that the whole screen fits the window, down to a
  // phone's width. The widget's cells do not grow quite in step with the
  // font, so a few rounds settle the size; a size that fits grows only by a
  // step that counts, so that the rounds end.
  const fontStep = 0.25;
  function fitFont(round) {
    const rendered = screenElement.querySelector('.xterm-screen');
    if (current === null || rendered === null) {
      return;
    }
    const shown = rendered.getBoundingClientRect();
    if (shown.width === 0 || shown.height === 0) {
      return;
    }
    const around = document.querySelector('header').offsetHeight + keysElement.offsetHeight +
      statusElement.offsetHeight + 48;
    const width = document.documentElement.clientWidth - 12;
    const height = Math.max(window.innerHeight - around, 100);
    const size = current.term.options.fontSize;
    const scale = Math.min(width / shown.width, height / shown.height);
    const fitting = Math.max(3, Math.min(Math.floor((size * scale) / fontStep) * fontStep, 40));
    const tooLarge = scale < 1;
    if ((tooLarge && fitting < size) || fitting >= size + 2 * fontStep) {
      current.term.options.fontSize = fitting;
      if ((round || 0) < 4) {
        window.requestAnimationFrame(() => fitFont((round || 0) + 1));
      }
    }
  }
  window.addEventListener('resize', () => fitFont(0));

  // For tests and for pages that embed cubrix: the widget of the run.
  window.cubrix = { terminal: () => (current !== null ? current.term : null) };

  startRun();
})();
