// The web page's rules without a browser, under node's test runner:
//   node --test tests/platform/web/
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const logic = require(path.join(__dirname, '..', '..', '..', 'platform', 'web', 'site', 'cubrix_page_logic.js'));

test('the size asked in the address', async (t) => {
  const cases = [
    ['', 80, 25],
    ['?columns=100&rows=30', 100, 30],
    ['?columns=20&rows=2', 20, 2],
    ['?columns=250&rows=100', 250, 100],
    ['?columns=19&rows=1', 80, 25],
    ['?columns=251&rows=101', 80, 25],
    ['?columns=-40&rows=0', 80, 25],
    ['?columns=wide&rows=', 80, 25],
    ['?rows=40', 80, 40],
    ['?columns=132', 132, 25],
  ];
  for (const [search, columns, rows] of cases) {
    await t.test(search || '(none)', () => {
      assert.deepEqual(logic.sizeAsked(search), { columns: columns, rows: rows });
    });
  }
});

// Every slice of a paste: the paste again when joined, none longer than a
// slice, none ending between a character's two halves.
function checkSlices(data) {
  const slices = logic.slicesOf(data);
  assert.equal(slices.join(''), data);
  for (const [i, slice] of slices.entries()) {
    assert.ok(slice.length > 0 && slice.length <= logic.sliceLength, 'slice ' + i + ' is ' + slice.length + ' long');
    if (i === slices.length - 1) {
      continue;
    }
    const last = slice.charCodeAt(slice.length - 1);
    assert.ok(!(last >= 0xd800 && last <= 0xdbff), 'slice ' + i + ' ends on half a character');
  }
  return slices;
}

test('a paste cut into slices', async (t) => {
  await t.test('a short paste is one slice', () => {
    assert.deepEqual(logic.slicesOf('2\r7\r'), ['2\r7\r']);
    assert.deepEqual(logic.slicesOf('x'.repeat(512)), ['x'.repeat(512)]);
  });
  await t.test('a long paste in slices of 512', () => {
    const slices = checkSlices('7\r'.repeat(700));
    assert.deepEqual(slices.map((s) => s.length), [512, 512, 376]);
  });
  await t.test('an arrow across a cut goes whole into the next slice', () => {
    for (let at = 505; at <= 512; at += 1) {
      const data = 'a'.repeat(at) + '\x1b[C' + 'b'.repeat(600);
      const slices = checkSlices(data);
      assert.ok(slices.some((s) => s.includes('\x1b[C')), 'the arrow at ' + at + ' is split');
    }
  });
  await t.test('a paste of arrows only is cut between arrows', () => {
    const slices = checkSlices('\x1b[D'.repeat(500));
    for (const slice of slices) {
      assert.equal(slice.length % 3, 0);
    }
  });
  await t.test('a character of two halves at the cut stays whole', () => {
    const slices = checkSlices('a'.repeat(511) + '\u{1f3b2}' + 'z'.repeat(100));
    assert.equal(slices[0].length, 511);
    assert.ok(slices[1].startsWith('\u{1f3b2}'));
  });
});

test('the keys held for the program', async (t) => {
  await t.test('none held is -1, and nothing is copied', () => {
    const chunks = logic.keyChunks();
    const buffer = new Uint8Array(4).fill(9);
    assert.equal(chunks.take(buffer), -1);
    assert.deepEqual([...buffer], [9, 9, 9, 9]);
  });
  await t.test('each chunk in one call, oldest first, in UTF-8', () => {
    const chunks = logic.keyChunks();
    chunks.hand('7');
    chunks.hand('\u00e9\r');
    const buffer = new Uint8Array(8);
    assert.equal(chunks.take(buffer), 1);
    assert.deepEqual([...buffer.subarray(0, 1)], [0x37]);
    assert.equal(chunks.take(buffer), 3);
    assert.deepEqual([...buffer.subarray(0, 3)], [0xc3, 0xa9, 0x0d]);
    assert.equal(chunks.take(buffer), -1);
  });
  await t.test('a chunk longer than the buffer stays for a larger one', () => {
    const chunks = logic.keyChunks();
    chunks.hand('12345');
    assert.equal(chunks.take(new Uint8Array(4)), 5);
    assert.equal(chunks.count, 1);
    const larger = new Uint8Array(5);
    assert.equal(chunks.take(larger), 5);
    assert.equal(new TextDecoder().decode(larger), '12345');
    assert.equal(chunks.count, 0);
  });
  await t.test('cleared at the end of a run', () => {
    const chunks = logic.keyChunks();
    chunks.hand('1');
    chunks.hand('2');
    chunks.clear();
    assert.equal(chunks.take(new Uint8Array(4)), -1);
  });
});

// A widget whose screen is columns x rows cells, each as xterm.js sizes
// them from a monospace font: about 0.6 of the size wide and 1.2 of it
// high, in whole device pixels.
function fakeWidget(columns, rows) {
  const widget = { renders: 0, size: 16 };
  widget.shownAt = (size) => {
    if (size !== widget.size) {
      widget.size = size;
      widget.renders += 1;
    }
    return { width: columns * Math.round(0.6 * size), height: rows * Math.ceil(1.17 * size) };
  };
  return widget;
}
const fits = (shown, room) => shown.width <= room.width && shown.height <= room.height;

test('the font fitted to the room', async (t) => {
  const rooms = [
    { width: 1000, height: 800 },
    { width: 1920, height: 1000 },
    { width: 640, height: 900 },
    { width: 360, height: 300 },
    { width: 4000, height: 3000 },
    { width: 150, height: 100 },
  ];
  for (const room of rooms) {
    await t.test(room.width + ' x ' + room.height, () => {
      const widget = fakeWidget(80, 25);
      const size = logic.fittedFont(16, room, widget.shownAt);
      const { step, least, most } = logic.font;
      assert.ok(size >= least && size <= most);
      assert.equal(size % step, 0);
      const probe = fakeWidget(80, 25);
      const shown = probe.shownAt(size);
      if (size > least) {
        assert.ok(fits(shown, room), size + ' does not fit');
      }
      // It takes the room: a step larger does not fit, or the screen
      // already reaches within a cell of the room's width or height.
      const within = room.width - shown.width < shown.width / 80 || room.height - shown.height < shown.height / 25;
      if (size < most && !within) {
        assert.ok(!fits(probe.shownAt(size + step), room), size + step + ' fits too');
      }
    });
  }
  await t.test('a screen that shows nothing yet is not fitted', () => {
    assert.equal(logic.fittedFont(16, { width: 800, height: 600 }, () => ({ width: 0, height: 0 })), null);
  });
  await t.test('fitted again, from the size it settled on, it stays', () => {
    for (const room of rooms) {
      const size = logic.fittedFont(16, room, fakeWidget(80, 25).shownAt);
      const widget = fakeWidget(80, 25);
      widget.size = size;
      assert.equal(logic.fittedFont(size, room, widget.shownAt), size);
    }
  });
});

test('readable cells where the rows cannot all show', async (t) => {
  await t.test('a low wide room takes a larger font than the fit', () => {
    const room = { width: 800, height: 150 };
    const widget = fakeWidget(80, 25);
    const fitted = logic.fittedFont(16, room, widget.shownAt);
    const readable = logic.readableFont(fitted, room, 80, 25, widget.shownAt);
    assert.ok(readable > fitted);
    const shown = fakeWidget(80, 25).shownAt(readable);
    assert.ok(shown.width <= room.width);
    const stretched = Math.min(room.width / 80, (logic.font.widestCell * shown.height) / 25);
    assert.ok(stretched >= logic.font.readableCell, 'cells ' + stretched + ' wide');
  });
  await t.test('a room with all rows readable keeps the fit', () => {
    const room = { width: 1000, height: 800 };
    const widget = fakeWidget(80, 25);
    const fitted = logic.fittedFont(16, room, widget.shownAt);
    assert.equal(logic.readableFont(fitted, room, 80, 25, widget.shownAt), fitted);
  });
  await t.test('the stretch across a wide room is at most to cells 0.8 as wide as high', () => {
    const shown = { width: 800, height: 500 };
    assert.equal(logic.stretchOf(shown, { width: 800, height: 500 }, 80, 25), 1);
    const wide = logic.stretchOf(shown, { width: 2000, height: 500 }, 80, 25);
    assert.ok(Math.abs(((800 * wide) / 80 / (500 / 25)) - logic.font.widestCell) < 1e-9);
    assert.equal(logic.stretchOf(shown, { width: 900, height: 500 }, 80, 25), 900 / 800);
  });
});

// The steps for the oscillator and the log of a tone clock, times in ms.
const ms = (seconds) => Math.round(seconds * 1000 * 1000) / 1000;
const steps = (list) => list.map((s) => [s.step, s.hertz === undefined ? null : s.hertz, ms(s.at)]);
const logged = (clock) => clock.log.map((e) => [e.event, e.hertz, Math.round(e.at * 1000) / 1000]);

test('tones on the audio clock', async (t) => {
  await t.test('a tone starts a lead ahead, and the waits it sounds through set its changes and end', () => {
    const clock = logic.toneClock();
    assert.deepEqual(steps(clock.tone(440, 1.0, 5)), [['begin', 440, 1080]]);
    assert.deepEqual(steps(clock.wait(100, 1.001)), [['stop', null, 1180]]);
    // Back from the wait 30 ms late: the next tone still follows at the end.
    assert.deepEqual(steps(clock.tone(280, 1.13, 5.13)), [['begin', 280, 1180]]);
    assert.deepEqual(steps(clock.wait(100, 1.131)), [['stop', null, 1280]]);
    assert.deepEqual(steps(clock.off(5.24)), []);
    assert.deepEqual(logged(clock), [['start', 440, 1080], ['frequency', 280, 1180], ['stop', null, 1280]]);
  });
  await t.test('a change with no wait between is at the same time', () => {
    const clock = logic.toneClock();
    clock.tone(440, 2, 0);
    assert.deepEqual(steps(clock.tone(1000, 2.01, 0.01)), [['frequency', 1000, 2080]]);
    assert.deepEqual(steps(clock.off(0.02)), [['stop', null, 2080]]);
  });
  await t.test('a page back from a wait after its end starts after a silence, a lead from now', () => {
    const clock = logic.toneClock();
    clock.tone(440, 1, 0);
    clock.wait(50, 1);
    assert.deepEqual(steps(clock.tone(280, 1.5, 0.5)), [['begin', 280, 1580]]);
    assert.deepEqual(logged(clock), [['start', 440, 1080], ['stop', null, 1130], ['start', 280, 1580]]);
  });
  await t.test('two waits in a row each sound a part of their own', () => {
    const clock = logic.toneClock();
    clock.tone(440, 1, 0);
    clock.wait(100, 1);
    assert.deepEqual(steps(clock.wait(100, 1.1)), [['begin', 440, 1180], ['stop', null, 1280]]);
  });
  await t.test('a tone right after a stop goes on from it, with no fresh lead', () => {
    const clock = logic.toneClock();
    clock.tone(1000, 1, 10);
    clock.wait(200, 1);
    clock.off(10.2);
    // 10 ms later on the page; the audio clock is behind the stop.
    assert.deepEqual(steps(clock.tone(440, 1.2, 10.21)), [['begin', 440, 1290]]);
  });
  await t.test('a tone long after a stop starts a lead from now', () => {
    const clock = logic.toneClock();
    clock.tone(1000, 1, 10);
    clock.wait(100, 1);
    clock.off(10.1);
    assert.deepEqual(steps(clock.tone(440, 3, 12)), [['begin', 440, 3080]]);
  });
  await t.test('a wait with no tone and an off with none sounding place nothing', () => {
    const clock = logic.toneClock();
    assert.deepEqual(clock.wait(100, 1), []);
    assert.deepEqual(clock.off(1), []);
    assert.deepEqual(clock.log, []);
  });
  await t.test('silent once nothing sounds and the last end has played', () => {
    const clock = logic.toneClock();
    assert.ok(clock.silent(0.5));
    clock.tone(440, 1, 0);
    assert.ok(!clock.silent(2));
    clock.wait(100, 1);
    clock.off(0.2);
    assert.ok(!clock.silent(1.1));
    assert.ok(clock.silent(1.2));
  });
});

test('the checks before a run', async (t) => {
  await t.test('why a browser cannot start it', () => {
    assert.match(logic.cannotStart(false, true, 'https:'), /has no WebAssembly/);
    assert.match(logic.cannotStart(true, false, 'file:'), /open cubrix\.html instead/);
    assert.equal(logic.cannotStart(true, true, 'file:'), null);
    assert.equal(logic.cannotStart(true, false, 'http:'), null);
  });
  await t.test('the calls a program of another build makes', () => {
    const imports = { env: { a: 1, b: 2 }, wasi: { c: 3 } };
    const wanted = [{ module: 'env', name: 'a' }, { module: 'env', name: 'z' }, { module: 'other', name: 'c' },
      { module: 'wasi', name: 'c' }];
    assert.deepEqual(logic.missingImports(wanted, imports), ['env.z', 'other.c']);
    assert.deepEqual(logic.missingImports(wanted.slice(0, 1), imports), []);
  });
});
