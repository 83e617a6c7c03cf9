// The rules of cubrix's web page that need no browser: the size the
// address asks for, a paste cut into slices, the keys held for the
// program, the font's fit to the window, the tones' times on the audio
// clock and the checks made before a run. cubrix_page.js applies them to
// the page; node's test runner tests them (tests/platform/web).
'use strict';

const cubrixPageLogic = (function () {
  // --- The screen's size ---------------------------------------------------
  // 80 x 25 unless the page's address asks for another size
  // (?columns=C&rows=R), as a page that embeds cubrix may; a size out of
  // range, or with no number, asks for nothing.
  const sizeLimits = { columns: [80, 20, 250], rows: [25, 2, 100] };
  function sizeAsked(search) {
    const query = new URLSearchParams(search);
    const size = {};
    for (const [name, [fallback, least, most]] of Object.entries(sizeLimits)) {
      const value = Number.parseInt(query.get(name), 10);
      size[name] = Number.isInteger(value) && value >= least && value <= most ? value : fallback;
    }
    return size;
  }

  // --- Keys ----------------------------------------------------------------
  // A large paste goes to the program in slices, one per task, so that the
  // page draws and answers between them. A slice never splits an escape
  // sequence, which a key sends whole, nor a character's two halves.
  const sliceLength = 512;
  const longestEscape = 8;
  function slicesOf(data) {
    const slices = [];
    let at = 0;
    while (data.length - at > sliceLength) {
      let cut = at + sliceLength;
      const escape = data.lastIndexOf('\x1b', cut - 1);
      if (escape > at && cut - escape < longestEscape) {
        cut = escape;
      }
      const unit = data.charCodeAt(cut - 1);
      if (unit >= 0xd800 && unit <= 0xdbff) {
        cut -= 1;
      }
      slices.push(data.slice(at, cut));
      at = cut;
    }
    slices.push(data.slice(at));
    return slices;
  }

  // The keys as the widget sends them, one chunk per key press or paste
  // slice, in UTF-8, until the program takes them: the oldest chunk is
  // copied into the program's buffer in one call, which gives its length,
  // or -1 when none is held. A chunk longer than the buffer stays, and its
  // length tells the program how large a buffer to offer next.
  function keyChunks() {
    const encoder = new TextEncoder();
    const held = [];
    return {
      hand(data) {
        held.push(encoder.encode(data));
      },
      take(buffer) {
        if (held.length === 0) {
          return -1;
        }
        const chunk = held[0];
        if (chunk.length <= buffer.length) {
          buffer.set(chunk);
          held.shift();
        }
        return chunk.length;
      },
      clear() {
        held.length = 0;
      },
      get count() {
        return held.length;
      },
    };
  }

  // --- The font's fit ------------------------------------------------------
  // The screen takes the room that the page leaves it: the largest font at
  // which all of it fits, found in a few measures of the widget, each one
  // scaled to the room. Where the height limits it (a phone held sideways,
  // a wide window), the screen is stretched across the width as a PC's
  // monitor stretched its 80 columns, up to cells as wide as 0.8 of their
  // height. Where the height is too small for all the rows at a readable
  // size (a phone's keyboard up in landscape), the cells stay readable,
  // 9.5 px wide or as wide as the width allows.
  const font = { step: 0.25, least: 3, most: 40, widestCell: 0.8, readableCell: 9.5 };

  // Each takes shownAt(size), which shows the screen at a font size and
  // gives its size ({width, height}, in CSS pixels), and the room.
  const rounds = 8;

  // The font at which the whole screen fits the room, from size, the font
  // it shows at now; null when the screen shows nothing yet.
  function fittedFont(size, room, shownAt) {
    let fitting = null;
    let tooLarge = font.most + font.step;
    for (let round = 0; round < rounds; ++round) {
      const shown = shownAt(size);
      if (shown.width === 0 || shown.height === 0) {
        return null;
      }
      const scale = Math.min(room.width / shown.width, room.height / shown.height);
      if (scale >= 1) {
        fitting = Math.max(fitting === null ? 0 : fitting, size);
      } else {
        tooLarge = Math.min(tooLarge, size);
      }
      let next = Math.floor((size * scale) / font.step) * font.step;
      next = Math.max(font.least, Math.min(next, tooLarge - font.step, font.most));
      if (fitting !== null) {
        next = Math.max(next, fitting);
      }
      if (next === size) {
        break;
      }
      size = next;
    }
    return fitting !== null ? fitting : size;
  }

  // The font, from the fitted size, at which the stretched cells are
  // readable, as long as the screen's width still fits the room.
  function readableFont(size, room, columns, rows, shownAt) {
    const readable = Math.min(font.readableCell, room.width / columns);
    for (let round = 0; round < rounds; ++round) {
      const shown = shownAt(size);
      const stretched = Math.min(room.width / columns, (font.widestCell * shown.height) / rows);
      if (stretched >= readable || shown.width > room.width) {
        break;
      }
      const next = Math.min(font.most, Math.max(Math.ceil((size * readable) / stretched / font.step) * font.step,
        size + font.step));
      if (shownAt(next).width > room.width) {
        break;
      }
      size = next;
    }
    return size;
  }
  // How far the screen, shown at its natural size, is stretched across.
  function stretchOf(shown, room, columns, rows) {
    const cellRatio = (shown.width / columns) / (shown.height / rows);
    return Math.max(1, Math.min(room.width / shown.width, font.widestCell / cellRatio));
  }

  // --- Tones on the audio clock --------------------------------------------
  // One square wave at a time, at the frequency the program asks for, until
  // the next tone or the speaker is switched off. Changes are placed on the
  // audio clock a lead ahead, 80 ms, which every engine plays on time (at
  // 40 ms WebKit's changes come late), and moved on by the program's waits,
  // so a tone lasts exactly as long as the waits it sounds through, whatever
  // the timers' jitter. A wait sets the tone's end on the audio clock as it
  // begins, so a page that comes late from the wait (a slow machine) makes
  // no tone longer: what follows goes on from that end if the audio clock
  // has not reached it, or starts a lead from now, after a silence.
  //
  // Each call takes the audio clock's time and the page's (both in
  // seconds) and gives the steps for the oscillator: begin a new one at a
  // frequency, change its frequency, or stop it, each at a time of the
  // audio clock. Every start, change and stop goes into log, times in
  // milliseconds of the audio clock.
  const leadSeconds = 0.08;
  // A tone that follows a stop at once (Ctrl-C's and the notice's) goes on
  // from it, or from the audio clock if that has passed it: WebKit's clock
  // can run ahead of the output by most of the lead as a tone starts, and a
  // fresh lead would open a gap between the two.
  const seamSeconds = 0.03;
  function toneClock() {
    const log = [];
    let sounding = false;
    // Whether a wait has set the sound's end, at clock.
    let ends = false;
    let hertzNow = 0;
    let clock = 0;
    let stoppedAt = -Infinity;

    function record(event, hertz) {
      log.push({ event: event, hertz: hertz, type: 'square', at: clock * 1000 });
    }
    function begin(steps, hertz) {
      steps.push({ step: 'begin', hertz: hertz, at: clock });
      sounding = true;
      ends = false;
      hertzNow = hertz;
    }
    // A sound that follows one whose end is set at clock: on from that end,
    // or after a silence if the page came too late for it. Tells whether it
    // goes on without a break.
    function follow(steps, hertz, audioNow) {
      if (audioNow < clock) {
        begin(steps, hertz);
        return true;
      }
      record('stop', null);
      clock = audioNow + leadSeconds;
      begin(steps, hertz);
      record('start', hertz);
      return false;
    }

    return {
      log: log,
      tone(hertz, audioNow, pageNow) {
        const steps = [];
        if (sounding && !ends) {
          steps.push({ step: 'frequency', hertz: hertz, at: clock });
          hertzNow = hertz;
          record('frequency', hertz);
        } else if (sounding) {
          if (follow(steps, hertz, audioNow)) {
            record('frequency', hertz);
          }
        } else {
          const sinceStop = pageNow - stoppedAt;
          clock = sinceStop < seamSeconds
            ? Math.max(clock + sinceStop, audioNow)
            : Math.max(clock, audioNow + leadSeconds);
          begin(steps, hertz);
          record('start', hertz);
        }
        return steps;
      },
      off(pageNow) {
        const steps = [];
        if (!sounding) {
          return steps;
        }
        if (!ends) {
          steps.push({ step: 'stop', at: clock });
        }
        record('stop', null);
        sounding = false;
        stoppedAt = pageNow;
        return steps;
      },
      wait(milliseconds, audioNow) {
        const steps = [];
        if (sounding) {
          // A second wait in a row goes on in a sound of its own.
          if (ends) {
            follow(steps, hertzNow, audioNow);
          }
          clock += milliseconds / 1000;
          steps.push({ step: 'stop', at: clock });
          ends = true;
        }
        return steps;
      },
      // Whether nothing sounds now nor is still to play.
      silent(audioNow) {
        return !sounding && audioNow > clock;
      },
    };
  }

  // --- Before a run --------------------------------------------------------
  // Why this browser cannot run cubrix here, in a player's words, or null.
  function cannotStart(hasWebAssembly, programEmbedded, protocol) {
    if (!hasWebAssembly) {
      return 'cubrix cannot start: this browser has no WebAssembly (or it is turned off). ' +
        'Open the page in a current Chrome, Edge, Firefox or Safari.';
    }
    if (!programEmbedded && protocol === 'file:') {
      return 'This page was opened from a file, and a browser runs cubrix from a file only as ' +
        'its one-file version: open cubrix.html instead (it is in this folder). Or serve this ' +
        'folder and open the address it prints: python3 -m http.server --bind 127.0.0.1 8000';
    }
    return null;
  }
  // The program's calls into the page (module.name) that imports lacks:
  // none, or the program and the page are of different builds.
  function missingImports(wanted, imports) {
    return wanted
      .filter((entry) => !(entry.module in imports && entry.name in imports[entry.module]))
      .map((entry) => entry.module + '.' + entry.name);
  }

  return {
    sizeAsked: sizeAsked,
    sliceLength: sliceLength,
    slicesOf: slicesOf,
    keyChunks: keyChunks,
    font: font,
    fittedFont: fittedFont,
    readableFont: readableFont,
    stretchOf: stretchOf,
    toneClock: toneClock,
    cannotStart: cannotStart,
    missingImports: missingImports,
  };
})();

if (typeof module === 'object') {
  module.exports = cubrixPageLogic;
}
