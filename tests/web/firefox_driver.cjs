// Firefox for the web tests: puppeteer-core over Firefox's own WebDriver
// BiDi, driven by tests/web/browsers.py through this process's standard
// input and output, one JSON request and one JSON answer a line.
//
// Usage: node firefox_driver.cjs NODE_MODULES_DIR
// Requests: {op, ...}; answers: {value} or {error}.
'use strict';

const path = require('path');
const readline = require('readline');

const puppeteer = require(path.join(process.argv[2], 'puppeteer-core'));

// WebDriver's key codes (as the Python side writes keys) as puppeteer's
// key names.
const keyNames = {
  '\ue003': 'Backspace', '\ue004': 'Tab', '\ue006': 'Enter', '\ue007': 'Enter',
  '\ue00c': 'Escape', '\ue00d': ' ', '\ue00e': 'PageUp', '\ue00f': 'PageDown',
  '\ue010': 'End', '\ue011': 'Home', '\ue012': 'ArrowLeft', '\ue013': 'ArrowUp',
  '\ue014': 'ArrowRight', '\ue015': 'ArrowDown', '\ue016': 'Insert', '\ue017': 'Delete',
};
for (let i = 0; i < 12; ++i) {
  keyNames[String.fromCharCode(0xe031 + i)] = 'F' + (i + 1);
}
const modifierNames = { '\ue008': 'Shift', '\ue009': 'Control', '\ue00a': 'Alt', '\ue03d': 'Meta' };
const buttonNames = ['left', 'middle', 'right'];

let browser = null;
let page = null;
const errors = [];

async function center(selector) {
  const element = await page.$(selector);
  if (element === null) {
    throw new Error('no element ' + selector);
  }
  await element.scrollIntoView();
  const box = await element.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Keys as WebDriver's element send keys takes them: a modifier stays down
// until the NULL key or the end of the keys.
async function typeKeys(keys) {
  const held = [];
  for (const key of Array.from(keys.join(''))) {
    if (key === '\ue000') {
      while (held.length > 0) {
        await page.keyboard.up(held.pop());
      }
    } else if (modifierNames[key]) {
      held.push(modifierNames[key]);
      await page.keyboard.down(modifierNames[key]);
    } else {
      await page.keyboard.press(keyNames[key] || key);
    }
  }
  while (held.length > 0) {
    await page.keyboard.up(held.pop());
  }
}

const operations = {
  async launch(request) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: request.executable,
      headless: true,
      protocolTimeout: 30000,
      extraPrefsFirefox: request.prefs,
    });
    // The first tab has no focus and ignores the viewport; a new one has both.
    page = await browser.newPage();
    await page.bringToFront();
    await page.setViewport({ width: request.width, height: request.height });
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') {
        errors.push(message.text());
      }
    });
    return browser.process().pid;
  },
  async open(request) {
    await page.goto(request.url);
  },
  async run(request) {
    return page.evaluate(
      (body, args, waits) => {
        const script = new Function(body);
        if (!waits) {
          return script.apply(null, args);
        }
        return new Promise((resolve) => script.apply(null, args.concat([resolve])));
      },
      request.script,
      request.args,
      request.waits,
    );
  },
  async type(request) {
    if (request.selector) {
      await page.focus(request.selector);
    }
    await typeKeys(request.keys);
  },
  // A key held in whatever element has the focus; pressed again while
  // held, it repeats.
  async keyDown(request) {
    await page.keyboard.down(modifierNames[request.key] || keyNames[request.key] || request.key);
  },
  async keyUp(request) {
    await page.keyboard.up(modifierNames[request.key] || keyNames[request.key] || request.key);
  },
  async click(request) {
    const where = await center(request.selector);
    await page.mouse.click(where.x, where.y);
  },
  async hold(request) {
    const where = await center(request.selector);
    await page.mouse.move(where.x, where.y);
    await page.mouse.down({ button: buttonNames[request.button] });
  },
  async release(request) {
    await page.mouse.up({ button: buttonNames[request.button] });
  },
  async viewport(request) {
    await page.setViewport({ width: request.width, height: request.height });
  },
  async screenshot(request) {
    await page.screenshot({ path: request.path });
  },
  async errors() {
    return errors.splice(0, errors.length);
  },
  async quit() {
    await browser.close();
    browser = null;
  },
};

const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
  queue = queue.then(async () => {
    const request = JSON.parse(line);
    let answer;
    try {
      const value = await operations[request.op](request);
      answer = { value: value === undefined ? null : value };
    } catch (error) {
      answer = { error: String(error && error.stack ? error.stack : error) };
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
    if (request.op === 'quit') {
      process.exit(0);
    }
  });
});
lines.on('close', () => {
  if (browser !== null) {
    browser.close().finally(() => process.exit(0));
  }
});
