// The program's download and compile, started from the page's head, so
// that they go on while the widget and the page's own scripts load. The
// one-file page (cubrix.html) carries the program before this script as
// base64, compiled here as soon as it is decoded; the served site fetches
// cubrix.wasm beside the page, which a browser refuses to a page opened
// from disk. Every run of the page starts from this one compiled module,
// so that "Run again" fetches nothing, and a new build deployed while the
// page is open never runs with this page's scripts: the served program
// must be the one the page was built with (its digest is in the page).
'use strict';

const cubrixProgram = (function () {
  function otherBuild(reason) {
    const error = new Error(reason);
    error.otherBuild = true;
    return error;
  }
  function checked(bytes) {
    const meta = document.querySelector('meta[name="cubrix-program"]');
    // Browsers give digests only to pages on https or on this machine.
    if (meta === null || meta.content === '' || !(window.crypto && window.crypto.subtle)) {
      return Promise.resolve(bytes);
    }
    return window.crypto.subtle.digest('SHA-256', bytes).then((digest) => {
      const found = 'sha256-' + window.btoa(String.fromCharCode(...new Uint8Array(digest)));
      if (found !== meta.content) {
        throw otherBuild('cubrix.wasm is ' + found + '; this page was built with ' + meta.content);
      }
      return bytes;
    });
  }
  function embeddedProgram() {
    const element = document.getElementById('cubrix-program');
    if (element === null) {
      return null;
    }
    const text = window.atob(element.textContent.trim());
    const program = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) {
      program[i] = text.charCodeAt(i);
    }
    return program;
  }

  // The program's memory, one for the page, made here before the widget
  // loads and given to every run, cleared: WebKit keeps only a few
  // memories of the fast kind and collects its whole heap, a pause of
  // several ms, when a page asks for one more than that.
  function programMemory() {
    const meta = document.querySelector('meta[name="cubrix-memory"]');
    const pages = meta !== null ? meta.content.split(' ').map(Number) : [];
    if (typeof WebAssembly !== 'object' || pages.length !== 2) {
      return null;
    }
    try {
      return new WebAssembly.Memory({ initial: pages[0], maximum: pages[1] });
    } catch {
      // Said by the run, which cannot start without it.
      return null;
    }
  }

  const embedded = embeddedProgram();
  const memory = programMemory();
  let memoryUsed = false;
  let checking = null;
  // What has come so far: the bytes, once their digest is checked, and the
  // module once compiled.
  let checkedBytes = null;
  let module = null;
  // A page that cannot start (no WebAssembly, or the served page opened
  // from disk) fetches nothing; the page says why.
  if (typeof WebAssembly === 'object' && embedded !== null) {
    // The program inside the page is of the page's build: compiled here,
    // before the widget loads, with no promise for the page to wait on.
    checkedBytes = embedded;
    checking = Promise.resolve();
    try {
      module = new WebAssembly.Module(embedded);
    } catch {
      // Said by the run, which compiles it again.
    }
  } else if (typeof WebAssembly === 'object' && window.location.protocol !== 'file:') {
    const bytes = window.fetch('cubrix.wasm', { credentials: 'same-origin' }).then((response) => {
      if (!response.ok) {
        throw new Error('cubrix.wasm: HTTP ' + response.status + ' ' + response.statusText);
      }
      return response.arrayBuffer();
    });
    // Compiled at once when its digest has passed, while the widget and the
    // page's script load: an asynchronous compile would answer WebKit's
    // page only once the page has loaded, and this small program compiles
    // in a millisecond or less in every engine.
    checking = bytes.then(checked).then((program) => {
      checkedBytes = program;
      module = new WebAssembly.Module(program);
    });
    // Its failure is said by the run that asks for it.
    checking.catch(() => {});
  }
  return {
    embedded: embedded !== null,
    // The memory for a run: cleared when a run has had it before, so that
    // each run starts as from a new one. Throws where it could not be made.
    memoryForRun() {
      if (memory === null) {
        throw new Error('the program\'s memory could not be made');
      }
      if (memoryUsed) {
        new Uint8Array(memory.buffer).fill(0);
      }
      memoryUsed = true;
      return memory;
    },
    // Resolved once the bytes have come and passed their check.
    checked: checking,
    // Whether the bytes have come and passed their check.
    came: () => checkedBytes !== null,
    // The module, where its bytes have come and passed their check; null
    // while the bytes or their check are still to come; throws where they
    // do not compile.
    now() {
      if (checkedBytes === null) {
        return null;
      }
      if (module === null) {
        module = new WebAssembly.Module(checkedBytes);
      }
      return module;
    },
  };
})();
