// cubrix's web page: one run of the program at a time on an xterm.js
// terminal, and what the program's console services ask of the page (as
// Module.cubrixPage): the widget's size, cursor and output, the keys, the
// tones, the pointer's buttons and the end of a run. Its rules are in
// cubrix_page_logic.js.
'use strict';

(function () {
  const logic = cubrixPageLogic;
  const screenElement = document.getElementById('screen');
  const keysElement = document.getElementById('keys');
  const statusElement = document.getElementById('status');
  const runAgainButton = document.getElementById('run-again');
  const muteButton = document.getElementById('mute');
  const mainElement = document.querySelector('main');
  const screenArea = document.getElementById('screen-area');
  const noticeElement = document.getElementById('notice');
  const newBuildElement = document.getElementById('new-build');
  const reasonElement = document.getElementById('reason');
  const reloadButton = document.getElementById('reload');

  const { columns, rows } = logic.sizeAsked(window.location.search);

  // --- Sound ---------------------------------------------------------------
  // The tones as the tone clock places them (cubrix_page_logic.js). With
  // the speaker off a while the context is suspended, so an idle page plays
  // no silence; a key or a tap wakes it ahead of the tone it may bring.
  // The tone clock's log and tap, an AnalyserNode that hears the tones
  // before the mute does, are the test hook's (window.cubrix).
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
    const idleMilliseconds = 2000;
    const loudness = 0.08;
    const clock = logic.toneClock();
    let context = null;
    let tap = null;
    let volume = null;
    let oscillator = null;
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
      }
      return context;
    }
    function play(c, steps) {
      for (const step of steps) {
        if (step.step === 'begin') {
          oscillator = c.createOscillator();
          oscillator.type = 'square';
          oscillator.frequency.setValueAtTime(step.hertz, step.at);
          oscillator.connect(tap);
          oscillator.start(step.at);
        } else if (step.step === 'frequency') {
          oscillator.frequency.setValueAtTime(step.hertz, step.at);
        } else {
          oscillator.stop(step.at);
        }
      }
    }
    const pageSeconds = () => performance.now() / 1000;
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
        if (clock.silent(c.currentTime)) {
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
        play(c, clock.tone(hertz, c.currentTime, pageSeconds()));
      },
      off() {
        if (context !== null) {
          play(context, clock.off(pageSeconds()));
        }
      },
      wait(milliseconds) {
        if (context !== null) {
          play(context, clock.wait(milliseconds, context.currentTime));
        }
        return new Promise((resolve) => window.setTimeout(resolve, milliseconds));
      },
      log: clock.log,
      get tap() {
        return tap;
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
  // The choice made in another tab of the page reaches this one at once.
  window.addEventListener('storage', (event) => {
    const muted = storedMuted();
    if ((event.key === muteKey || event.key === null) && muted !== audio.muted) {
      audio.muted = muted;
      showMute();
    }
  });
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

  // --- The program ---------------------------------------------------------
  // Fetched and compiled from the page's head (cubrix_load.js), while the
  // widget and this script load.
  function otherBuild(reason) {
    const error = new Error(reason);
    error.otherBuild = true;
    return error;
  }
  // Every call into the page that the program makes is one that this
  // page's glue offers, or the two are of different builds (where the
  // browser gives no digest to check the program by).
  function instantiate(module, imports) {
    const missing = logic.missingImports(WebAssembly.Module.imports(module), imports);
    if (missing.length > 0) {
      throw otherBuild('cubrix.wasm calls ' + missing.join(', ') + ', which this page\'s glue does not offer');
    }
    return new WebAssembly.Instance(module, imports);
  }
  // The first run's first prompt, the page's first work done.
  let promptedOnce = null;
  const firstPrompt = new Promise((resolve) => {
    promptedOnce = resolve;
  });

  function noticeMissing() {
    if (!(window.AudioContext || window.webkitAudioContext)) {
      noticeElement.textContent = 'This browser has no Web Audio: cubrix runs without its tones.';
      noticeElement.hidden = false;
    }
  }

  // The served site keeps itself for use offline. Browsers allow a service
  // worker only on https or on this machine's own addresses.
  function keepSiteOffline() {
    if (cubrixProgram.embedded || !('serviceWorker' in navigator) || !window.isSecureContext) {
      return;
    }
    // A new build's worker takes the site over as it installs: this page's
    // runs keep the program it loaded, and the page says that a reload
    // brings the new build. The first worker of a first visit is no new
    // build.
    let controlled = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (controlled) {
        newBuildElement.hidden = false;
        reloadButton.hidden = false;
      }
      controlled = true;
    });
    // A page that could not start keeps no copy of itself; the worker's
    // install, which fetches the whole site, waits for the first prompt.
    firstPrompt.then(() => navigator.serviceWorker.register('service-worker.js')).catch((error) => {
      console.warn('cubrix will not work offline here: ' + error);
    });
  }

  // --- Runs ----------------------------------------------------------------
  let current = null;
  // The font's size as last fitted to the window, for the next run's
  // widget; the first run's is reckoned before its widget is made.
  let fontSize = null;

  // The keys held down, so that the focus moves to "Run again" only once
  // the key that ended a run is up: a button takes Enter on its key press
  // and Space on its release.
  const keysHeld = new Set();
  let whenKeysUp = null;
  document.addEventListener('keydown', (event) => keysHeld.add(event.code), true);
  document.addEventListener('keyup', (event) => {
    keysHeld.delete(event.code);
    if (keysHeld.size === 0 && whenKeysUp !== null) {
      const then = whenKeysUp;
      whenKeysUp = null;
      setTimeout(then, 0);
    }
  }, true);
  // A key released in another window never reaches the page.
  window.addEventListener('blur', () => {
    keysHeld.clear();
    if (whenKeysUp !== null) {
      setTimeout(whenKeysUp, 0);
      whenKeysUp = null;
    }
  });
  function afterKeysUp(then) {
    whenKeysUp = null;
    if (keysHeld.size === 0) {
      then();
    } else {
      whenKeysUp = then;
    }
  }

  // The screen done with: the keys dimmed and inert, and the focus, once
  // every key is up, on the button that comes next, unless the player has
  // already moved it elsewhere.
  function finishWith(button) {
    mainElement.classList.add('finished');
    keysElement.inert = true;
    afterKeysUp(() => {
      const focused = document.activeElement;
      if (focused === null || focused === document.body || screenElement.contains(focused)) {
        button.focus();
      }
    });
  }

  function showEnd(status) {
    statusElement.textContent = 'cubrix ended with status ' + status;
    runAgainButton.hidden = false;
    finishWith(runAgainButton);
  }

  // A run that could not start: why, in a player's words, with the
  // technical reason beneath, smaller; the keys dimmed and inert; and a
  // button that reloads the page.
  function showCannotRun(error) {
    statusElement.textContent = error.otherBuild
      ? 'A new version of cubrix arrived while this page was loading. Reload the page to play it.'
      : 'cubrix could not start. Reload the page to try again.';
    reasonElement.textContent = String(error);
    reasonElement.hidden = false;
    newBuildElement.hidden = true;
    reloadButton.hidden = false;
    finishWith(reloadButton);
  }
  reloadButton.addEventListener('click', () => window.location.reload());

  // Typed text that the widget leaves alone in screen-reader mode: text
  // that phone keyboards insert after a key press of code 229, dictation,
  // and input methods that insert text. It reaches the widget's text area
  // with no key press that the widget turned into data, and goes to the
  // program as the same keys. The key press under way: whether it is
  // ignored whole, and how many times the widget had sent data before it
  // began. The widget's own listeners on its text area come between the
  // two below.
  const typing = { pressed: false, ignored: false, sentBefore: 0, sent: 0 };
  screenElement.addEventListener('keydown', () => {
    typing.pressed = true;
    typing.ignored = false;
    typing.sentBefore = typing.sent;
  }, true);
  screenElement.addEventListener('keyup', () => {
    typing.pressed = false;
    typing.ignored = false;
  }, true);

  // A composition's text goes to the program as the widget sends it, when
  // the composition ends; nothing the input method does to the text area
  // before then does. An emptied or cancelled one (Backspace over the
  // letter being composed) ends with an erase of text that the program
  // never had, which must not erase the program's.
  let composing = false;
  screenElement.addEventListener('compositionstart', () => {
    composing = true;
  }, true);
  screenElement.addEventListener('compositionend', () => {
    composing = false;
  }, true);

  // A suggestion or a spelling fix comes as a replacement, typed as text.
  const insertedKeys = {
    insertText: null,
    insertReplacementText: null,
    insertLineBreak: '\r',
    insertParagraph: '\r',
    deleteContentBackward: '\x7f',
  };
  function insertedText(event) {
    if (event.data) {
      return event.data;
    }
    return event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
  }
  screenElement.addEventListener('input', (event) => {
    if (!(event.inputType in insertedKeys) || event.isComposing || composing || typing.ignored) {
      return;
    }
    // The widget sent this key press itself.
    if (typing.pressed && typing.sent > typing.sentBefore) {
      return;
    }
    const data = insertedKeys[event.inputType] === null ? insertedText(event) : insertedKeys[event.inputType];
    if (data) {
      current.send(data);
    }
  });

  // The widget of a run, sending what is typed to send; its key presses as
  // the page takes them.
  function makeWidget(send) {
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
    term.textarea.setAttribute('aria-label', 'cubrix keyboard input');
    // A new text area has no composition under way.
    composing = false;

    term.onData((data) => {
      typing.sent += 1;
      send(data);
    });
    const optionTypes = /Mac|iPhone|iPad/.test(navigator.platform);
    term.attachCustomKeyEventHandler((event) => {
      if (event.type === 'keyup') {
        return true;
      }
      // The program ignores Tab, so it moves the focus as on any page.
      // WebKitGTK names Shift-Tab (GTK's left tab) by its code alone.
      const tab = event.key === 'Tab' || (event.key === 'Unidentified' && event.code === 'Tab');
      if (tab && !event.altKey && !event.ctrlKey && !event.metaKey) {
        return false;
      }
      // A key with Alt held is outside the PC's table and ignored whole; the
      // widget would send Esc and the key. AltGr, and Option where it types
      // a character, are no Alt.
      if (event.altKey && !event.getModifierState('AltGraph') && !(optionTypes && event.key.length === 1)) {
        typing.ignored = true;
        if (event.key !== 'Alt') {
          event.preventDefault();
        }
        return false;
      }
      // The text of a key press of code 229 comes as input.
      return event.keyCode !== 229;
    });
    return term;
  }

  function makeRun() {
    const term = makeWidget((data) => send(data));
    // The keys as the widget sends them, held until the program asks; a
    // large paste in slices, one per task.
    const chunks = logic.keyChunks();
    const slicesLater = [];
    let sliceTimer = null;
    let chunkWaiter = null;
    let waitedForKey = false;
    let ended = false;
    function hand(data) {
      chunks.hand(data);
      if (chunkWaiter !== null) {
        const wake = chunkWaiter;
        chunkWaiter = null;
        wake();
      }
    }
    function handNextSlice() {
      sliceTimer = null;
      if (ended || slicesLater.length === 0) {
        return;
      }
      hand(slicesLater.shift());
      if (slicesLater.length > 0) {
        sliceTimer = setTimeout(handNextSlice, 0);
      }
    }
    function send(data) {
      if (ended) {
        return;
      }
      // Keys typed during a paste come after it.
      if (slicesLater.length === 0 && data.length <= logic.sliceLength) {
        hand(data);
        return;
      }
      slicesLater.push(...logic.slicesOf(data));
      if (sliceTimer === null) {
        handNextSlice();
      }
    }

    // The page's side of the bridge: one method for each call of
    // platform/web/page_bridge.h, by the same name (page_cursor_column
    // there, cursorColumn here), and no other.
    const page = {
      columns: () => columns,
      rows: () => rows,
      cursorColumn: () => term.buffer.active.cursorX + 1,
      cursorRow: () => term.buffer.active.cursorY + 1,
      write: (bytes) => term.write(bytes),
      takeChunk: (buffer) => chunks.take(buffer),
      chunkArrived: () => {
        // When the run first waits for a key, its first prompt is written:
        // the marks of the load (bench/web), as the widget parses the prompt
        // and paints it. The widget takes the focus once the prompt is
        // parsed: focused from the page's script, while the page still
        // loads, it made WebKit lay the page out there and then, 4-8 ms
        // before the prompt could be parsed.
        if (!waitedForKey) {
          waitedForKey = true;
          performance.mark('cubrix-first-key-wait');
          term.write('', () => {
            performance.mark('cubrix-prompt-parsed');
            term.focus();
            requestAnimationFrame(() => {
              const after = new MessageChannel();
              after.port1.onmessage = () => performance.mark('cubrix-painted');
              after.port2.postMessage(null);
            });
          });
          promptedOnce();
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
        chunks.clear();
        slicesLater.length = 0;
        // The finished screen shows no cursor.
        term.write('\x1b[?25l');
        showEnd(status);
      },
    };
    function cannotRun(error) {
      ended = true;
      term.write('\x1b[?25l');
      showCannotRun(error);
      console.error(error);
    }
    // The glue is inside the page, before this script.
    const start = (memory) => createCubrix({
      cubrixPage: page,
      wasmMemory: memory,
      // At once where the program is ready, so that its main runs from
      // this script, with no promise to wait for; else once it is.
      instantiateWasm: (imports, receive) => {
        let instance = null;
        try {
          const module = cubrixProgram.now();
          instance = module !== null ? instantiate(module, imports) : null;
        } catch (error) {
          cannotRun(error);
          return {};
        }
        if (instance !== null) {
          receive(instance);
        } else {
          cubrixProgram.checked
            .then(() => receive(instantiate(cubrixProgram.now(), imports)))
            .catch(cannotRun);
        }
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    }).catch(cannotRun);

    return {
      term: term,
      send: send,
      // The program, once its widget is fitted: at once, to its first
      // wait for a key, where the program has come.
      start() {
        if (typeof createCubrix !== 'function') {
          cannotRun(new Error('the program\'s glue did not load'));
          return;
        }
        let memory = null;
        try {
          memory = cubrixProgram.memoryForRun();
        } catch (error) {
          cannotRun(error);
          return;
        }
        start(memory);
      },
      stop() {
        ended = true;
        clearTimeout(sliceTimer);
        term.dispose();
        screenElement.classList.remove('pointer-hidden');
      },
    };
  }

  function startRun() {
    let expected = null;
    if (current !== null) {
      fontSize = current.term.options.fontSize;
      current.stop();
    } else {
      expected = reckonedFit();
      fontSize = expected !== null ? expected.size : 16;
    }
    whenKeysUp = null;
    statusElement.textContent = '';
    runAgainButton.hidden = true;
    mainElement.classList.remove('finished');
    keysElement.inert = false;
    current = makeRun();
    current.term.onCursorMove(followCursor);
    fitScreen(expected);
    current.start();
  }

  // The first run starts once its program has come (or failed to come).
  // The program's fetch is answered only between the page's tasks; where
  // the parser runs xterm.js and this script in one task, a widget made
  // first keeps the answer, and so the first prompt, waiting behind it. A
  // program slow to come delays the widget by a tenth of a second at most;
  // its run then starts as soon as it comes.
  function firstRunOnceProgramCame() {
    let started = false;
    const start = () => {
      if (!started) {
        started = true;
        startRun();
      }
    };
    if (cubrixProgram.came()) {
      start();
      return;
    }
    cubrixProgram.checked.then(start, start);
    setTimeout(start, 100);
  }

  runAgainButton.addEventListener('click', startRun);
  // A tap on the screen brings up the system keyboard, once the first
  // run's widget, which waits for the program, is there.
  screenElement.addEventListener('click', () => current !== null && current.term.focus());

  // --- On-screen keys ------------------------------------------------------
  // They send what the widget sends for the same keys. They take no focus,
  // neither by a click nor by Tab: the keyboard has these keys itself.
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
    button.tabIndex = -1;
    button.textContent = label;
    // The name begins with the label that shows.
    if (name && name !== label) {
      button.setAttribute('aria-label', label + ' ' + name);
    }
    button.dataset.key = name || label;
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      audio.unlock();
      if (current !== null) {
        current.send(data);
      }
    });
    keysElement.appendChild(button);
  }

  // --- Size ----------------------------------------------------------------
  // The font that fits the room (cubrix_page_logic.js), found in a few
  // measures of the widget at once, so that the size is settled before the
  // next frame; where the rows cannot all show at a readable size, the
  // screen shows the rows down to the cursor's.
  function roomNow() {
    const style = getComputedStyle(screenElement);
    const frame = ['borderLeftWidth', 'paddingLeft', 'paddingRight', 'borderRightWidth']
      .reduce((sum, name) => sum + parseFloat(style[name]), 0);
    return { width: screenArea.clientWidth - frame, height: screenArea.clientHeight - frame };
  }
  const sameSize = (a, b) => a.width === b.width && a.height === b.height;

  // The first widget opens at the font the fit would reach, reckoned from
  // the font's measures as the widget takes them (a canvas's text metrics
  // of 'W', its cells in whole device pixels), so that it is laid out and
  // drawn once. Null where the widget measures otherwise.
  function reckonedFit() {
    let context = null;
    try {
      context = new OffscreenCanvas(1, 1).getContext('2d');
    } catch (error) {
      return null;
    }
    const room = roomNow();
    if (context === null || room.width <= 0 || room.height <= 0) {
      return null;
    }
    const ratio = window.devicePixelRatio || 1;
    const shownAt = (size) => {
      context.font = size + 'px monospace';
      const metrics = context.measureText('W');
      const cellHeight = Math.ceil((metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) * ratio);
      return {
        width: Math.round((metrics.width * ratio * columns) / ratio),
        height: Math.round((cellHeight * rows) / ratio),
      };
    };
    if (!(shownAt(16).width > 0 && shownAt(16).height > 0)) {
      return null;
    }
    const fitted = logic.fittedFont(16, room, shownAt);
    const size = logic.readableFont(fitted, room, columns, rows, shownAt);
    return { room: room, size: size, shown: shownAt(size) };
  }

  // The fit last made, so that a fit for the same room at the same size
  // measures once and renders nothing.
  let lastFit = null;
  function fitScreen(expected) {
    if (current === null) {
      return;
    }
    const element = current.term.element;
    const rendered = element.querySelector('.xterm-screen');
    const room = roomNow();
    if (rendered === null || room.width <= 0 || room.height <= 0) {
      return;
    }
    const options = current.term.options;
    const shown = () => ({ width: rendered.offsetWidth, height: rendered.offsetHeight });
    const shownAt = (size) => {
      if (options.fontSize !== size) {
        options.fontSize = size;
      }
      return shown();
    };
    const settled = expected || lastFit;
    const done = settled && settled.size === options.fontSize && sameSize(settled.room, room) &&
      sameSize(settled.shown, shown());
    if (!done) {
      const fitted = logic.fittedFont(options.fontSize, room, shownAt);
      if (fitted === null) {
        return;
      }
      shownAt(logic.readableFont(fitted, room, columns, rows, shownAt));
    }
    const natural = shown();
    lastFit = { room: room, size: options.fontSize, shown: natural };
    const stretch = logic.stretchOf(natural, room, columns, rows);
    element.style.width = natural.width + 'px';
    element.style.transform = stretch > 1 ? 'scaleX(' + stretch + ')' : '';
    screenElement.style.width = Math.floor(natural.width * stretch) + 'px';
    followCursor();
  }
  new ResizeObserver(() => fitScreen()).observe(screenArea);

  // A screen taller than its room shows the cursor's row at the bottom,
  // with the rows above it; one that fits shows from its top.
  function followCursor() {
    if (current === null) {
      return;
    }
    const rendered = current.term.element.querySelector('.xterm-screen');
    if (rendered === null) {
      return;
    }
    const rowHeight = rendered.offsetHeight / rows;
    const top = rendered.getBoundingClientRect().top - screenArea.getBoundingClientRect().top + screenArea.scrollTop;
    const cursorBottom = top + (current.term.buffer.active.cursorY + 1) * rowHeight;
    screenArea.scrollTop = Math.max(0, Math.ceil(cursorBottom - screenArea.clientHeight));
  }

  // For tests and for pages that embed cubrix: the widget of the run, the
  // log of the tones' starts, changes and stops (times in milliseconds of
  // the audio clock) and the tap that hears them.
  window.cubrix = {
    terminal: () => (current !== null ? current.term : null),
    audioLog: audio.log,
    get audioTap() {
      return audio.tap;
    },
  };

  noticeMissing();
  const reason = logic.cannotStart(typeof WebAssembly === 'object', cubrixProgram.embedded,
    window.location.protocol);
  if (reason === null) {
    firstRunOnceProgramCame();
    keepSiteOffline();
  } else {
    document.body.classList.add('cannot-start');
    statusElement.textContent = reason;
  }
})();
