// The page around the Zovar programs: the start screen, the canvas the
// page display draws into, the keyboard, the sound, and the files of a
// session.  Each program runs in a fresh instance of the one module
// (zovar.js, zovar.wasm), compiled once when the page loads; the page
// object below is what the module's C++ side calls (web/src/page_bridge.cpp
// and page_audio.cpp).
"use strict";

(function () {
  const PROGRAMS = [
    { name: "tarquell", line: "the application generator: five forms for the group's artists, musicians and coders" },
    { name: "morgavel", line: "the net application generator: one form for a board operator" },
    { name: "picintro", line: "a picture intro: the advertisement of Koldhaven, a board allied with the group" },
    { name: "musintro", line: "the group's logo under the night sky, with MOD music", sound: true },
    { name: "ombrisk", line: "the ANSI art viewer: a browser over *.ZVR files in 80x25, 80x50 or a miniature" },
  ];
  const FOLDER = "/ZOVAR";
  const STORAGE_KEY = "zovar.files";
  const MODULE_NAME = "mo-zovar.dat";
  const NAME_BYTES = 255;          // the longest name a directory entry holds, in UTF-8
  const MAX_STORED_FILES = 1000;   // far more than the programs write; a hostile entry may hold more

  // The packed key events the C++ side decodes (web/src/page_keys.h).
  // NAMED numbers the keys as PcKey and KEYPAD as KeypadKey do
  // (common/machine/host/pc_keys.h); tests/web/page_keys_test.cpp checks it.
  const KIND_CHARACTER = 1, KIND_NAMED = 2, KIND_KEYPAD = 3, KIND_BREAK = 4, KIND_CLOSE = 5, KIND_WHEEL = 6;
  const WHEEL_ZERO = 1 << 19;      // a wheel event's value for no notch
  const SHIFT = 1 << 20, CTRL = 1 << 21, ALT = 1 << 22, NUM_LOCK = 1 << 23;
  const NAMED = {
    Enter: 0, Escape: 1, Backspace: 2, Tab: 3, ArrowUp: 4, ArrowDown: 5, ArrowLeft: 6, ArrowRight: 7,
    PageUp: 8, PageDown: 9, Home: 10, End: 11, Insert: 12, Delete: 13,
    F1: 14, F2: 15, F3: 16, F4: 17, F5: 18, F6: 19, F7: 20, F8: 21, F9: 22, F10: 23, F11: 24, F12: 25,
  };
  const KEYPAD = {
    Numpad0: 0, Numpad1: 1, Numpad2: 2, Numpad3: 3, Numpad4: 4, Numpad5: 5, Numpad6: 6, Numpad7: 7,
    Numpad8: 8, Numpad9: 9, NumpadDecimal: 10, NumpadAdd: 11, NumpadSubtract: 12, NumpadMultiply: 13,
    NumpadDivide: 14,
  };
  // The on-screen row: the keys the programs need, and those no page can
  // take from the browser.
  const KEY_ROW = [
    ["\u2190", KIND_NAMED, NAMED.ArrowLeft], ["\u2191", KIND_NAMED, NAMED.ArrowUp],
    ["\u2193", KIND_NAMED, NAMED.ArrowDown], ["\u2192", KIND_NAMED, NAMED.ArrowRight],
    ["Enter", KIND_NAMED, NAMED.Enter], ["Esc", KIND_NAMED, NAMED.Escape],
    ["Backspace", KIND_NAMED, NAMED.Backspace], ["F1", KIND_NAMED, NAMED.F1], ["F2", KIND_NAMED, NAMED.F2],
    ["F3", KIND_NAMED, NAMED.F3], ["F4", KIND_NAMED, NAMED.F4],
    ["Ctrl-W", KIND_CHARACTER, 0x77, CTRL], ["Ctrl-T", KIND_CHARACTER, 0x74, CTRL],
    ["Ctrl-N", KIND_CHARACTER, 0x6e, CTRL], ["Ctrl-Break", KIND_BREAK, 0],
  ];

  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const bare = params.get("bare") === "1";
  const canvas = $("canvas");
  const context2d = canvas.getContext("2d");

  let compiled = null;            // the compiled WebAssembly module
  let running = null;             // the module instance of the running program
  let keys = [];                  // packed key events waiting for the program
  let wake = null;                // ends the program's sleep early
  let ended = false;              // the last program has ended; its screen stays
  let gestured = false;           // the user has clicked or pressed a key
  let muted = false;
  let leaving = false;            // the list was asked for while a program ran
  let runningName = "";           // the program whose screen shows
  let shots = 0;                  // screenshots taken in this visit
  let wheelRest = 0;              // a part of a wheel notch, not sent yet
  let swipe = null;               // a finger dragged over the screen: where it stood
  const audio = { context: null, gain: null, node: null, rate: 0, open: false, pump: 0, pumped: 0, pumpStart: 0 };
  const inputs = new Map();       // name -> bytes: the files a run starts with
  const dropped = new Map();      // name -> bytes: files the user gave
  const written = new Map();      // name -> bytes: files the programs wrote
  const kept = new Map();         // name -> base64: the written files as the browser's storage holds them
  let fileScan = 0;
  const looked = new Map();       // name -> size and time of a file when last read

  // What tests read: the frames shown, the samples handed to Web Audio,
  // the errors seen.
  const test = {
    errors: [], audioSamples: [], audioStarted: false, firstFrameAt: 0, frames: 0,
    frame() {
      if (!running) return null;
      const pointer = running._zovar_frame_rgb();
      if (!pointer) return null;
      const width = running._zovar_frame_width(), height = running._zovar_frame_height();
      return { width, height, rgb: running.HEAPU8.slice(pointer, pointer + width * height * 3) };
    },
    frameBase64() {
      const frame = test.frame();
      if (!frame) return null;
      let text = "";
      for (let i = 0; i < frame.rgb.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, frame.rgb.subarray(i, i + 0x8000));
      }
      return { width: frame.width, height: frame.height, rgb: btoa(text) };
    },
    // A test may name the frame it waits for; every frame shown is then
    // compared with it, so that a picture shown only for a moment (a
    // spinner's phase with the cursor on) is not missed between polls.
    expected: null, matched: false,
    expect(width, height, rgbBase64) {
      const text = atob(rgbBase64);
      const rgb = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) rgb[i] = text.charCodeAt(i);
      test.expected = { width, height, rgb };
      test.matched = false;
      test.check();
    },
    check() {
      const want = test.expected;
      if (!want || test.matched) return;
      const frame = test.frame();
      if (!frame || frame.width !== want.width || frame.height !== want.height) return;
      for (let i = 0; i < want.rgb.length; ++i) if (frame.rgb[i] !== want.rgb[i]) return;
      test.matched = true;
    },
    files() {
      const out = {};
      for (const [name, bytes] of written) out[name] = toBase64(bytes);
      return out;
    },
  };
  window.addEventListener("error", (event) => test.errors.push(String(event.message)));
  window.addEventListener("unhandledrejection", (event) => test.errors.push(String(event.reason)));

  // ---------------------------------------------------------------------
  // The page object of the module

  // A turn for the browser, without the timers' minimum delay.
  const turns = new MessageChannel();
  const turnQueue = [];
  turns.port1.onmessage = () => turnQueue.shift()();
  function turn(action) {
    turnQueue.push(action);
    turns.port2.postMessage(0);
  }

  const page = {
    programStarted(name) {
      document.title = bare ? name : name + " \u2014 Zovar";
    },
    pictureArea() {
      const frame = $("frame");
      if (bare || !frame.clientWidth || !frame.clientHeight) return [0, 0];
      const ratio = window.devicePixelRatio || 1;
      return [Math.floor(frame.clientWidth * ratio), Math.floor(frame.clientHeight * ratio)];
    },
    show(rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const ratio = bare ? 1 : window.devicePixelRatio || 1;
      canvas.style.width = width / ratio + "px";
      canvas.style.height = height / ratio + "px";
      context2d.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
      if (!test.frames++) test.firstFrameAt = performance.now();
      test.check();
    },
    nextKey() {
      return keys.length ? keys.shift() : -1;
    },
    sleep(milliseconds) {
      return new Promise((resolve) => {
        let timer = 0;
        const done = () => {
          if (wake !== done) return;
          wake = null;
          clearTimeout(timer);
          resolve();
        };
        wake = done;
        // The timer is set from a message's turn rather than from the
        // timer that woke the program: timers set from timers, nested, get
        // a minimum delay of 4 ms, which would stretch every short wait.
        turn(() => {
          if (wake !== done) return;
          if (milliseconds > 0) {
            timer = setTimeout(done, milliseconds);
          } else {
            done();
          }
        });
      });
    },
    audioAvailable() {
      return !!(window.AudioContext || window.webkitAudioContext);
    },
    audioOpen(rate) {
      audio.rate = rate;
      audio.open = true;
      test.audioSamples = [];
      $("mute").hidden = bare;
      audio.pumpStart = performance.now();
      audio.pumped = 0;
      // Until the browser lets the sound start, the music is taken in time
      // with the clock and not heard, so that it keeps its place.
      audio.pump = setInterval(pumpSilently, 50);
      if (gestured) startAudioGraph();
    },
    audioClose() {
      audio.open = false;
      clearInterval(audio.pump);
      audio.pump = 0;
      if (audio.node) audio.node.disconnect();
      audio.node = null;
      if (audio.context) audio.context.close().catch(() => {});
      audio.context = null;
      $("mute").hidden = true;
    },
  };

  // ---------------------------------------------------------------------
  // Sound

  function pull(count) {
    const pointer = running._malloc(count * 2);
    const ok = running._zovar_audio_pull(pointer, count);
    const samples = running.HEAP16.slice(pointer >> 1, (pointer >> 1) + count);
    running._free(pointer);
    if (!ok) samples.fill(0);
    if (test.audioSamples.length < audio.rate * 2) {
      for (let i = 0; i < samples.length && test.audioSamples.length < audio.rate * 2; ++i) {
        test.audioSamples.push(samples[i]);
      }
    }
    return samples;
  }

  function pumpSilently() {
    if (!running || !audio.open) return;
    const due = Math.floor(((performance.now() - audio.pumpStart) * audio.rate) / 1000);
    if (due > audio.pumped) {
      pull(due - audio.pumped);
      audio.pumped = due;
    }
  }

  function startAudioGraph() {
    if (!audio.open || audio.context) return;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    let context;
    try {
      context = new AudioContext({ sampleRate: audio.rate });
    } catch (error) {
      return;   // no output at this rate: the music stays silent
    }
    audio.context = context;
    audio.gain = context.createGain();
    audio.gain.gain.value = muted ? 0 : 1;
    audio.node = context.createScriptProcessor(1024, 0, 1);
    audio.node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      if (!running || !audio.open) {
        out.fill(0);
        return;
      }
      // Web Audio takes the music from here on; the clock's pump stops.
      if (audio.pump) {
        pumpSilently();
        clearInterval(audio.pump);
        audio.pump = 0;
      }
      const samples = pull(out.length);
      for (let i = 0; i < out.length; ++i) out[i] = samples[i] / 32768;
    };
    audio.node.connect(audio.gain);
    audio.gain.connect(context.destination);
    test.audioStarted = true;
    context.resume().catch(() => {});
  }

  function setMuted(value) {
    muted = value;
    $("mute").textContent = muted ? "Sound on" : "Mute";
    if (audio.gain) audio.gain.gain.value = muted ? 0 : 1;
  }

  function gesture() {
    if (gestured) return;
    gestured = true;
    startAudioGraph();
  }

  // ---------------------------------------------------------------------
  // Files

  // Bytes as base64 text, a block at a time: a whole file handed to
  // String.fromCharCode at once overflows the stack past some 100 KB.
  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // A name as a notice quotes it: short, and with its control characters
  // and the marks that turn text around written out as codes, so that a
  // hostile name neither floods nor garbles the notice.
  function quoted(name) {
    const text = String(name);
    const cut = text.length > 60 ? text.slice(0, 60) + "\u2026" : text;
    const shown = cut.replace(/[\x00-\x1f\x7f-\x9f\u200e\u200f\u2028-\u202e\u2066-\u2069]/g,
      (c) => "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0"));
    return "\u201c" + shown + "\u201d";
  }

  // The page's notices, one of each kind: files refused when given, stored
  // files left out, files the browser's storage could not keep, files the
  // program's folder could not take.
  const notices = new Map();

  function notify(kind, text) {
    if (text) {
      notices.set(kind, text);
    } else {
      notices.delete(kind);
    }
    const list = $("notices");
    list.textContent = "";
    for (const line of notices.values()) {
      const item = document.createElement("li");
      item.textContent = line;
      list.append(item);
    }
    list.hidden = notices.size === 0;
  }

  // Lists names with a reason each, at most a few of them.
  function namesWithReasons(entries) {
    const shown = entries.slice(0, 5).map(([name, why]) => quoted(name) + " (" + why + ")");
    if (entries.length > 5) shown.push("and " + (entries.length - 5) + " more");
    return shown.join(", ");
  }

  // Why a name cannot be a file in the programs' folder, or "" when it can.
  // The folder is Emscripten's in-memory file system: "." and ".." are its
  // folder and the one above, a name holds no '/' or NUL, a directory
  // entry holds 255 bytes of UTF-8, a name that is not well-formed UTF-16
  // reaches the program as another name, and a folder keeps its names as
  // an object's properties, so that "__proto__" and "hasOwnProperty" break
  // the whole folder's listing.
  function nameProblem(name) {
    if (typeof name !== "string" || name === "") return "no name";
    if (name === "." || name === "..") return "the name of a folder";
    if (name.includes("/")) return "a name with '/'";
    if (name.includes("\0")) return "a name with a NUL character";
    try {
      encodeURIComponent(name);
    } catch (error) {
      return "a name that is not well-formed text";
    }
    if (new TextEncoder().encode(name).length > NAME_BYTES) return "a name longer than " + NAME_BYTES + " bytes";
    if (name === "__proto__" || name === "hasOwnProperty") return "a name the page's file system cannot hold";
    return "";
  }

  // The files kept from earlier visits.  A damaged or hostile entry loses
  // only what is bad in it: each file is taken or left out on its own, and
  // a notice says what was left out.
  function loadStoredFiles() {
    let text;
    try {
      text = localStorage.getItem(STORAGE_KEY);
    } catch (error) {
      notify("stored", "The browser's storage cannot be read here: files the programs write stay only until the page is left.");
      return;
    }
    if (text === null) return;
    let stored;
    try {
      stored = JSON.parse(text);
    } catch (error) {
      stored = undefined;
    }
    if (!stored || typeof stored !== "object" || Array.isArray(stored)) {
      notify("stored", "The files stored by an earlier visit could not be read (their entry in the browser's storage is " +
        "damaged): none were loaded.");
      return;
    }
    const skipped = [];
    for (const name of Object.keys(stored)) {
      const value = stored[name];
      const problem = nameProblem(name);
      if (problem) {
        skipped.push([name, problem]);
      } else if (written.size >= MAX_STORED_FILES) {
        skipped.push([name, "more than " + MAX_STORED_FILES + " files"]);
      } else if (typeof value !== "string") {
        skipped.push([name, "not base64 text"]);
      } else {
        let bytes;
        try {
          bytes = Uint8Array.from(atob(value), (c) => c.charCodeAt(0));
        } catch (error) {
          skipped.push([name, "not base64 text"]);
          continue;
        }
        written.set(name, bytes);
        kept.set(name, toBase64(bytes));
      }
    }
    if (skipped.length) {
      const loaded = written.size === 0 ? "None were loaded." : written.size === 1 ? "1 was loaded." :
        written.size + " were loaded.";
      notify("stored", skipped.length + " of the files stored by an earlier visit " +
        (skipped.length === 1 ? "was" : "were") + " left out, their entries damaged: " + namesWithReasons(skipped) +
        ". " + loaded);
    }
  }

  // The session's written files into the browser's storage.  When the
  // storage is full the entry stays as it was, and a notice names the
  // files it does not hold as they are now: they are gone once the page
  // is left, and their links are the way to keep them.
  function storeFiles() {
    const out = Object.create(null);
    for (const [name, bytes] of written) out[name] = toBase64(bytes);
    let why = "";
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify(out));
      kept.clear();
      for (const name of Object.keys(out)) kept.set(name, out[name]);
      // The damaged entry, if there was one, is replaced now.
      notify("stored", "");
    } catch (error) {
      // Storage full or refused: what it held before is all it keeps.
      why = error && error.name === "QuotaExceededError" ? "the browser's storage is full" :
        "the browser's storage refuses them";
    }
    const lost = notKept();
    notify("kept", lost.length ? lost.map(quoted).join(", ") + (lost.length > 1 ? " were" : " was") +
      " not kept: " + (why || "the browser's storage is full") + ", so " + (lost.length > 1 ? "they are" : "it is") +
      " gone when the page is left or reloaded. Save " + (lost.length > 1 ? "them from their links" : "it from its link") +
      " under \u201cFiles written\u201d." : "");
  }

  // The written files the browser's storage does not hold as they are.
  function notKept() {
    const lost = [];
    for (const [name, bytes] of written) if (kept.get(name) !== toBase64(bytes)) lost.push(name);
    return lost.sort();
  }

  // A dropped or chosen file's name as the programs' folder holds it: the
  // last part of the name, without characters a DOS or host path gives a
  // meaning; "" with a reason when it can be no file there.
  function hostName(name) {
    const problem = nameProblem(name);
    if (problem) return ["", problem];
    const base = name.split("\\").pop().replace(/[\x00-\x1f:*?"<>|]/g, "_");
    const left = nameProblem(base);
    return left ? ["", left] : [base, ""];
  }

  function sessionFiles() {
    const files = new Map(inputs);
    for (const [name, bytes] of dropped) files.set(name, bytes);
    for (const [name, bytes] of written) files.set(name, bytes);
    return files;
  }

  // The run's folder.  A file the folder does not take is left out and
  // named, and the program runs with the others.
  function writeFolder(fs) {
    fs.mkdir(FOLDER);
    const failed = [];
    for (const [name, bytes] of sessionFiles()) {
      try {
        fs.writeFile(FOLDER + "/" + name, bytes);
      } catch (error) {
        failed.push(name);
      }
    }
    fs.chdir(FOLDER);
    notify("folder", failed.length ? "Left out of the program's folder, which could not take them: " +
      failed.slice(0, 5).map(quoted).join(", ") + (failed.length > 5 ? " and " + (failed.length - 5) + " more" : "") +
      "." : "");
  }

  // The files of the running program's folder that differ from what the
  // run started with become the session's written files.
  function scanFolder() {
    if (!running) return;
    const fs = running.FS;
    const before = sessionFiles();
    let changed = false;
    let names = [];
    try {
      names = fs.readdir(FOLDER);
    } catch (error) {
      return;
    }
    for (const name of names) {
      if (name === "." || name === "..") continue;
      const path = FOLDER + "/" + name;
      let bytes;
      try {
        const stat = fs.stat(path);
        if (!fs.isFile(stat.mode)) continue;
        // Only a file whose size or time changed since the last look is read.
        const mark = stat.size + ":" + stat.mtime.getTime();
        if (looked.get(name) === mark) continue;
        looked.set(name, mark);
        bytes = fs.readFile(path);
      } catch (error) {
        continue;
      }
      const old = before.get(name);
      if (old && old.length === bytes.length && old.every((b, i) => b === bytes[i])) continue;
      written.set(name, bytes);
      changed = true;
    }
    if (changed) {
      storeFiles();
      showFiles();
    }
  }

  function showFiles() {
    const list = $("file-links");
    for (const link of list.querySelectorAll("a")) URL.revokeObjectURL(link.href);
    list.textContent = "";
    const lost = new Set(notKept());
    for (const [name, bytes] of [...written].sort()) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = name;
      link.textContent = name;
      item.append(link, " (" + bytes.length + " bytes)");
      if (lost.has(name)) {
        const note = document.createElement("span");
        note.className = "not-kept";
        note.textContent = " \u2014 not kept by the browser: save it before leaving the page";
        item.append(note);
      }
      list.append(item);
    }
    $("files").hidden = bare || written.size === 0;
  }

  // Files dropped or chosen.  A name that can be no file of the programs'
  // folder, or a file that cannot be read (a folder dropped), is refused
  // with a notice; the others are added.
  async function addUserFiles(fileList) {
    const refused = [];
    let added = 0;
    for (const file of fileList) {
      const [name, problem] = hostName(file.name);
      if (problem) {
        refused.push([file.name, problem]);
        continue;
      }
      let bytes;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        refused.push([file.name, "a file that cannot be read"]);
        continue;
      }
      ++added;
      dropped.set(name, bytes);
      // A module given by the user is the one musintro plays.
      if (/\.(mod|dat)$/i.test(name)) dropped.set(MODULE_NAME, bytes);
      if (running) {
        try {
          running.FS.writeFile(FOLDER + "/" + name, bytes);
          if (/\.(mod|dat)$/i.test(name)) running.FS.writeFile(FOLDER + "/" + MODULE_NAME, bytes);
        } catch (error) {
          // The program's folder is gone: the file waits for the next run.
        }
      }
    }
    notify("given", refused.length ? "Not added: " + namesWithReasons(refused) + "." : "");
    if (!running) setStatus(added + " file(s) added");
  }

  // ---------------------------------------------------------------------
  // Running a program

  function setStatus(text) {
    $("status").textContent = text;
  }

  // The notices stand at the top of the list, or above the status line
  // under a program's screen.
  function placeNotices(where) {
    if (where === "start") {
      $("start").prepend($("notices"));
    } else {
      $("status").before($("notices"));
    }
  }

  function showStart() {
    running = null;
    ended = false;
    keys = [];
    // data-exit stays: the last program's status until the next one starts.
    document.title = "Zovar membership package";
    $("screen").hidden = true;
    $("gesture").hidden = true;
    $("start").hidden = false;
    placeNotices("start");
    showFiles();
    history.replaceState(null, "", location.pathname);
  }

  async function run(name, script) {
    const program = PROGRAMS.find((p) => p.name === name);
    if (!program) {
      showStart();
      setStatus("");
      $("load-error").hidden = false;
      $("load-error").textContent = "There is no program named " + name + ".";
      return;
    }
    $("start").hidden = true;
    $("load-error").hidden = true;
    $("screen").hidden = false;
    placeNotices("screen");
    ended = false;
    keys = [];
    setStatus("");
    document.body.removeAttribute("data-exit");
    runningName = name;
    if (!bare) history.replaceState(null, "", "?run=" + name + (script !== null ? "&keys=" + encodeURIComponent(script) : ""));
    canvas.focus();
    if (!compiled) compiled = await loading;
    // What the program writes to standard error: its last line is the
    // reason shown when the run ends.
    let lastError = "";
    const instance = await ZovarModule({
      page,
      noInitialRun: true,
      print: (text) => console.log(text),
      printErr: (text) => {
        console.warn(text);
        if (text.trim()) lastError = text.trim();
      },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((result) => receive(result));
        return {};
      },
    });
    writeFolder(instance.FS);
    running = instance;
    looked.clear();
    fileScan = setInterval(scanFolder, 250);
    let status;
    try {
      status = await instance.ccall("zovar_run", "number", ["string", "string", "number"],
        [name, script || "", script !== null ? 1 : 0], { async: true });
    } finally {
      clearInterval(fileScan);
    }
    // The last look reads every file, whatever its time says.
    looked.clear();
    scanFolder();
    page.audioClose();
    ended = true;
    keys = [];
    document.body.setAttribute("data-exit", String(status));
    document.title = name + " (ended) \u2014 Zovar";
    const reason = lastError.length > 300 ? lastError.slice(0, 300) + "\u2026" : lastError;
    setStatus("ended with exit status " + status + (reason ? " (" + reason + ")" : "") +
      ": press a key or click for the list");
    if (leaving && !bare) showStart();
    leaving = false;
  }

  // A program with sound starts on the user's click or key, so that the
  // browser lets its music start where the intro starts it.
  function start(name, script) {
    const program = PROGRAMS.find((p) => p.name === name);
    if (program && program.sound && script === null && !gestured && !bare) {
      $("start").hidden = true;
      $("screen").hidden = false;
      placeNotices("screen");
      setStatus("click or press a key to start " + name);
      // The prompt stands over the screen, large, until the gesture.
      $("gesture-name").textContent = name;
      $("gesture").hidden = false;
      const go = () => {
        window.removeEventListener("keydown", go, true);
        window.removeEventListener("pointerdown", go, true);
        $("gesture").hidden = true;
        gesture();
        run(name, script);
      };
      window.addEventListener("keydown", go, true);
      window.addEventListener("pointerdown", go, true);
      return;
    }
    run(name, script);
  }

  // ---------------------------------------------------------------------
  // Keys

  function modifiers(event) {
    return (event.shiftKey ? SHIFT : 0) | (event.ctrlKey ? CTRL : 0) | (event.altKey ? ALT : 0);
  }

  // The packed event of a browser key, or -1 for a key the PC does not see.
  function packKey(event) {
    const mods = modifiers(event);
    if (event.code in KEYPAD) {
      return (KIND_KEYPAD << 24) | mods | (event.getModifierState("NumLock") ? NUM_LOCK : 0) | KEYPAD[event.code];
    }
    if (event.code === "NumpadEnter") return (KIND_NAMED << 24) | mods | NAMED.Enter;
    if (event.key in NAMED) return (KIND_NAMED << 24) | mods | NAMED[event.key];
    const chars = [...event.key];
    if (chars.length === 1) {
      const code = chars[0].codePointAt(0);
      if (code < 0x100000) return (KIND_CHARACTER << 24) | mods | code;
    }
    return -1;
  }

  function press(packed) {
    if (!running || ended) return;
    keys.push(packed);
    if (wake) wake();
  }

  // What the phone's keyboard types into the typing field goes to the
  // program, character by character; Enter and Backspace as the keys.
  // The field keeps one space before the caret, so that a keyboard always
  // has something to delete and reports Backspace.
  const typing = $("typing");
  const TYPING_REST = " ";
  function emptyTyping() {
    typing.value = TYPING_REST;
    typing.setSelectionRange(TYPING_REST.length, TYPING_REST.length);
  }
  function typeText(text) {
    for (const character of text) {
      if (character === "\n" || character === "\r") {
        press((KIND_NAMED << 24) | NAMED.Enter);
        continue;
      }
      const code = character.codePointAt(0);
      if (code >= 0x20 && code < 0x100000) press((KIND_CHARACTER << 24) | code);
    }
  }
  function takeTyped() {
    const text = typing.value.startsWith(TYPING_REST) ? typing.value.slice(TYPING_REST.length) : typing.value;
    emptyTyping();
    typeText(text);
  }

  // The wheel over the screen scrolls the view back (away from the
  // person) and forward, a notch at a time, as in the window.
  function wheelNotches(notches) {
    if (notches) press((KIND_WHEEL << 24) | (WHEEL_ZERO + notches));
  }

  function takeScreenshot() {
    if (!runningName || !canvas.width || !canvas.height) return;
    const name = runningName + "-" + String(++shots).padStart(3, "0") + ".png";
    // The canvas's picture is taken now; its encoding follows.
    canvas.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, "image/png");
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    $("screen").requestFullscreen().then(() => {
      // Esc goes to the program while the keyboard is locked.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(["Escape"]).catch(() => {});
      canvas.focus();
    }).catch(() => {});
  }

  window.addEventListener("keydown", (event) => {
    gesture();
    if (!$("start").hidden) {
      const n = Number(event.key);
      if (n >= 1 && n <= PROGRAMS.length && !event.ctrlKey && !event.altKey) {
        event.preventDefault();
        start(PROGRAMS[n - 1].name, null);
      }
      return;
    }
    if (ended) {
      if (["Shift", "Control", "Alt", "Meta", "CapsLock", "NumLock"].includes(event.key)) return;
      event.preventDefault();
      if (!bare) showStart();
      return;
    }
    if (!running) return;
    const onScreen = document.activeElement === canvas || document.activeElement === document.body ||
      document.fullscreenElement !== null;
    if (!onScreen) return;
    if (event.altKey && event.key === "Enter") {
      event.preventDefault();
      toggleFullScreen();
      return;
    }
    if (event.ctrlKey && (event.code === "Pause" || event.key === "Pause" || event.key === "Cancel")) {
      event.preventDefault();
      press(KIND_BREAK << 24);
      return;
    }
    const packed = packKey(event);
    if (packed < 0) return;
    event.preventDefault();
    press(packed);
  });

  // ---------------------------------------------------------------------
  // The page's own controls

  function buildPage() {
    const list = $("programs");
    PROGRAMS.forEach((program, i) => {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.program = program.name;
      const key = document.createElement("span");
      key.className = "key";
      key.textContent = String(i + 1);
      const name = document.createElement("span");
      name.className = "name";
      name.textContent = program.name;
      button.append(key, name, program.line);
      button.addEventListener("click", () => {
        gesture();
        start(program.name, null);
      });
      item.append(button);
      list.append(item);
    });
    // The Keyboard key raises the phone's own keyboard, or puts it away.
    const keyboard = document.createElement("button");
    keyboard.type = "button";
    keyboard.id = "keyboard";
    keyboard.textContent = "Keyboard";
    keyboard.setAttribute("aria-pressed", "false");
    keyboard.addEventListener("pointerdown", (event) => event.preventDefault());
    keyboard.addEventListener("click", () => {
      gesture();
      if (document.activeElement === typing) {
        canvas.focus();
      } else {
        emptyTyping();
        typing.focus();
      }
    });
    $("key-row").append(keyboard);
    typing.addEventListener("focus", () => keyboard.setAttribute("aria-pressed", "true"));
    typing.addEventListener("blur", () => keyboard.setAttribute("aria-pressed", "false"));
    for (const [label, kind, value, mods] of KEY_ROW) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = label;
      // The canvas, or the typing field, keeps the focus, so typing goes
      // on after a press.
      button.addEventListener("pointerdown", (event) => event.preventDefault());
      button.addEventListener("click", () => {
        gesture();
        press((kind << 24) | (mods || 0) | value);
        if (document.activeElement !== typing) canvas.focus();
      });
      $("key-row").append(button);
    }
    // The typing field: keys with names (Enter, Backspace, the arrows,
    // Ctrl and Alt combinations) as keys, text as it is inserted, and
    // what a keyboard composed once it is done.
    typing.addEventListener("keydown", (event) => {
      if (event.isComposing || event.keyCode === 229) return;
      if (!(event.key in NAMED) && !(event.code in KEYPAD) && !event.ctrlKey && !event.altKey) return;
      const packed = packKey(event);
      if (packed < 0) return;
      event.preventDefault();
      press(packed);
    });
    typing.addEventListener("beforeinput", (event) => {
      const type = event.inputType;
      if ((type === "insertText" || type === "insertReplacementText") && event.data) {
        event.preventDefault();
        typeText(event.data);
      } else if (type === "insertLineBreak" || type === "insertParagraph") {
        event.preventDefault();
        press((KIND_NAMED << 24) | NAMED.Enter);
      } else if (type === "deleteContentBackward") {
        event.preventDefault();
        press((KIND_NAMED << 24) | NAMED.Backspace);
      }
    });
    typing.addEventListener("input", (event) => {
      if (!event.isComposing) takeTyped();
    });
    typing.addEventListener("compositionend", takeTyped);
    // The screenshot leaves the focus where it was, so keys go on
    // reaching the program.
    $("screenshot").addEventListener("pointerdown", (event) => event.preventDefault());
    $("screenshot").addEventListener("click", takeScreenshot);
    $("full-screen").addEventListener("click", toggleFullScreen);
    $("mute").addEventListener("click", () => setMuted(!muted));
    $("back").addEventListener("click", () => {
      // A running program ends as its window's closing ends it.
      if (running && !ended) {
        leaving = true;
        press(KIND_CLOSE << 24);
        return;
      }
      showStart();
    });
    $("clear-files").addEventListener("click", () => {
      written.clear();
      kept.clear();
      notify("stored", "");
      notify("kept", "");
      try {
        localStorage.removeItem(STORAGE_KEY);
      } catch (error) {
        // Nothing stored.
      }
      showFiles();
    });
    $("file-chooser").addEventListener("change", (event) => addUserFiles(event.target.files));
    // A finger held on the screen is a slow drag, never the browser's menu
    // for the picture: that menu would take the next tap to close it.
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    canvas.addEventListener("pointerdown", (event) => {
      gesture();
      canvas.focus();
      if (event.pointerType === "touch") swipe = { id: event.pointerId, y: event.clientY };
    });
    canvas.addEventListener("wheel", (event) => {
      if (!running || ended) return;
      event.preventDefault();
      // Lines or pages as the wheel gives them, else pixels: 100 a notch,
      // and any move of a wheel's notch at least one.
      const notches = event.deltaMode === 1 ? event.deltaY / 3 : event.deltaMode === 2 ? event.deltaY * 8
        : event.deltaY / 100;
      wheelRest += notches;
      let whole = Math.trunc(wheelRest);
      if (!whole && event.deltaMode === 0 && Math.abs(event.deltaY) >= 50) whole = Math.sign(event.deltaY);
      wheelRest = whole ? 0 : wheelRest;
      // Down the page is towards the person: forward, to the live screen.
      wheelNotches(-whole);
    }, { passive: false });
    // A finger dragged down over the screen scrolls it back, as the wheel
    // away from the person does: a notch for each three rows' height.
    canvas.addEventListener("pointermove", (event) => {
      if (!swipe || event.pointerId !== swipe.id || !running || ended) return;
      const notch = (canvas.getBoundingClientRect().height / 25) * 3;
      const whole = Math.trunc((event.clientY - swipe.y) / notch);
      if (!whole) return;
      swipe.y += whole * notch;
      wheelNotches(whole);
    });
    for (const type of ["pointerup", "pointercancel"]) canvas.addEventListener(type, () => (swipe = null));
    // A click or a tap on an ended program's screen goes back to the list.
    // The click that ends the same press is swallowed: it would land on
    // the list, now under the finger, and start a program.
    let swallowClick = false;
    document.addEventListener("pointerdown", (event) => {
      gesture();
      swallowClick = false;
      if (ended && !bare && !event.target.closest("button, a, label")) {
        showStart();
        swallowClick = true;
      }
    });
    document.addEventListener("click", (event) => {
      if (!swallowClick) return;
      swallowClick = false;
      event.preventDefault();
      event.stopPropagation();
    }, true);
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      document.body.classList.add("dragging");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      document.body.classList.remove("dragging");
      if (event.dataTransfer && event.dataTransfer.files.length) addUserFiles(event.dataTransfer.files);
    });
    window.addEventListener("resize", () => {
      if (wake) wake();
    });
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error("cannot load " + url);
    return new Uint8Array(await response.arrayBuffer());
  }

  // Everything the programs need, fetched while the page is drawn.
  const loading = (async () => {
    const [module, sample, music] = await Promise.all([
      WebAssembly.compileStreaming ? WebAssembly.compileStreaming(fetch("zovar.wasm"))
        : fetchBytes("zovar.wasm").then((bytes) => WebAssembly.compile(bytes)),
      fetchBytes("data/SAMPLE.ZVR"),
      fetchBytes("data/" + MODULE_NAME),
    ]);
    inputs.set("SAMPLE.ZVR", sample);
    inputs.set(MODULE_NAME, music);
    return module;
  })();
  loading.catch((error) => {
    $("load-error").hidden = false;
    $("load-error").textContent = "The programs could not be loaded: " + error.message;
  });

  window.zovarPage = { test, run: start };

  if (bare) document.body.classList.add("bare");
  loadStoredFiles();
  buildPage();
  const wanted = params.get("run");
  if (wanted) {
    start(wanted, params.has("keys") ? params.get("keys") : null);
  } else {
    showStart();
  }
})();
