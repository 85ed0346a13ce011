// The page's side of the web backend (web.cpp): the canvas, the DOM's
// events, Web Audio, and the Windows directory kept in IndexedDB.  The page
// that runs the module (web/) hands it, in the module's options:
//   canvas     the <canvas> the screen is drawn on
//   typing     an <input> over it, focused while a field of the module's has
//              the focus (so that a touch screen shows its keyboard): what
//              is typed into it, the keys it makes; or none
//   audio      an AudioContext made on the user's click, or none
//   onKeepFailed(reason)  told when the Windows directory cannot be kept
//   onKept, onSound, onFrame  told when it was, when a sound starts, and
//              when a frame has been put on the canvas
// and the backend covers the canvas in a full-screen (saver) run itself.

mergeInto(LibraryManager.library, {
  $ZembrastPage__deps: ['$callUserCallback'],
  $ZembrastPage: {
    canvas: null,
    context: null,
    image: null,      // the ImageData over the module's staging area
    imageAt: 0,       // where in the module's memory that area is
    fullscreen: false,
    events: [],
    wake: null,       // the waiting module's wake-up, while it waits
    timer: null,
    listeners: [],
    sound: null,      // the AudioBufferSourceNode that plays
    typing: null,     // the page's typing element, if it gave one
    want: 0,          // what the field with the focus takes (Typing: 0 nothing, 1 text, 2 a password)
    sent: '',         // the typing element's text as the module has had it (while composed)
    tapped: false,    // a click on the canvas while the typing element had the focus
    unsettled: true,  // an event or the field's kind came since the focus was settled
    moving: false,    // the page moves the focus between its own two elements

    push: function(fields, code, key) {
      var P = ZembrastPage;
      P.events.push({fields: fields, code: code || '', key: key || ''});
      P.unsettled = true;
      if (P.wake) {
        var wake = P.wake;
        P.wake = null;
        clearTimeout(P.timer);
        // The run may end in it: emscripten's own wrapper takes its end.
        callUserCallback(wake);
      }
    },
    // The canvas's pixel of an event of the page.
    at: function(e) {
      var c = ZembrastPage.canvas, r = c.getBoundingClientRect();
      var x = r.width ? Math.floor((e.clientX - r.left) * c.width / r.width) : 0;
      var y = r.height ? Math.floor((e.clientY - r.top) * c.height / r.height) : 0;
      return [Math.max(0, Math.min(c.width - 1, x)), Math.max(0, Math.min(c.height - 1, y))];
    },
    ours: function(element) {
      var P = ZembrastPage;
      return !!element && (element === P.canvas || element === P.typing);
    },
    // A key pressed and let go, named as KeyboardEvent names it: a typed
    // character is the key of that character.
    press: function(code, key) {
      var P = ZembrastPage;
      P.push([4, 0, 0, 0, 0, 0, 0], code, key);
      P.push([5, 0, 0, 0, 0, 0, 0], code, key);
    },
    // The typing element's text against what the module has had of it: a
    // Backspace for each character it had beyond their common start, then
    // the new ones.  Its text is emptied once no composition holds it, so
    // that each keystroke of a touch keyboard's reaches the module at once.
    follow: function(composing) {
      var P = ZembrastPage, t = P.typing;
      var had = Array.from(P.sent), now = Array.from(t.value), same = 0;
      while (same < had.length && same < now.length && had[same] === now[same]) ++same;
      P.sent = composing ? t.value : '';
      if (!composing) t.value = '';
      for (var i = had.length; i > same; --i) P.press('Backspace', 'Backspace');
      for (var j = same; j < now.length; ++j) P.press('', now[j]);
    },
    // The focus where the field of the module's with the focus wants it:
    // on the typing element, of the field's kind, or on the canvas; left
    // alone where the page's own controls have it.
    settle: function() {
      var P = ZembrastPage;
      // Only what the page told, or the module asked, moves the focus.
      if (!P.unsettled) return;
      P.unsettled = false;
      var t = P.typing, active = document.activeElement;
      var tapped = P.tapped;
      P.tapped = false;
      if (!t || !P.ours(active)) return;
      var type = P.want === 2 ? 'password' : 'text';
      if (t.type !== type) t.type = type;
      var target = P.want ? t : P.canvas;
      if (target !== active) {
        target.focus({preventScroll: true});
      } else if (tapped && target === t) {
        // A touch keyboard put away comes back for a tap on its field:
        // the typing element focused anew.
        P.moving = true;
        t.blur();
        t.focus({preventScroll: true});
        P.moving = false;
      }
    },
    listen: function(target, type, handler) {
      target.addEventListener(type, handler, {passive: false});
      ZembrastPage.listeners.push([target, type, handler]);
    },
    // The viewport's size in CSS pixels: a full-screen run's screen.
    viewport: function() {
      return [Math.max(1, Math.floor(window.innerWidth)), Math.max(1, Math.floor(window.innerHeight))];
    },
  },

  // The Windows directory (ZEMBRAST_WINDIR): in the tab's memory while a
  // run lasts, read from IndexedDB before it starts and written back, whole
  // files in one transaction each time the module has changed one.
  $ZembrastFiles__deps: ['$FS', '$ENV'],
  $ZembrastFiles__postset: 'ZembrastFiles.start();',
  $ZembrastFiles: {
    dir: '/windows',
    kept: {},   // name -> the mtime and size last kept
    db: null,
    touched: true,  // a file may have changed since the last look
    start: function() {
      if (typeof document === 'undefined') return;
      addOnPreRun(function() {
        var F = ZembrastFiles;
        // Every change to a file passes one of these: between them the
        // directory is not looked at again at each wait.
        ['write', 'truncate', 'ftruncate', 'rename', 'unlink', 'mknod', 'utime', 'msync'].forEach(function(name) {
          var change = FS[name];
          FS[name] = function() {
            F.touched = true;
            return change.apply(FS, arguments);
          };
        });
        ENV['ZEMBRAST_WINDIR'] = F.dir;
        FS.mkdirTree(F.dir);
        if (typeof indexedDB === 'undefined') {
          F.failed('this browser has no IndexedDB: the settings last as long as the run');
          return;
        }
        addRunDependency('zembrast-files');
        var done = function() { removeRunDependency('zembrast-files'); };
        var open = indexedDB.open('zembrast', 1);
        open.onupgradeneeded = function() { open.result.createObjectStore('files'); };
        open.onerror = function() { F.failed('IndexedDB cannot be opened: ' + open.error); done(); };
        open.onsuccess = function() {
          F.db = open.result;
          var store = F.db.transaction('files', 'readonly').objectStore('files');
          var all = store.openCursor();
          all.onsuccess = function() {
            var cursor = all.result;
            if (!cursor) {
              done();
              return;
            }
            FS.writeFile(F.dir + '/' + cursor.key, new Uint8Array(cursor.value));
            F.kept[cursor.key] = F.stamp(cursor.key);
            cursor.continue();
          };
          all.onerror = function() { F.failed('IndexedDB cannot be read: ' + all.error); done(); };
        };
      });
    },
    stamp: function(name) {
      var st = FS.stat(ZembrastFiles.dir + '/' + name);
      return st.mtime.getTime() + '/' + st.size;
    },
    failed: function(reason) {
      if (Module['onKeepFailed']) Module['onKeepFailed'](reason);
      else err('zembrast: the Windows directory is not kept: ' + reason);
    },
    // The files that changed since last kept, in one transaction: another
    // tab, or the next run, reads each either as it was or as it is now.
    keep: function() {
      var F = ZembrastFiles;
      if (!F.db || !F.touched) return;
      F.touched = false;
      var names;
      try {
        names = FS.readdir(F.dir);
      } catch (e) {
        return;
      }
      var changed = [], seen = {};
      names.forEach(function(name) {
        // The lock files and the half-written files are the tab's own.
        if (name.charAt(0) === '.') return;
        var path = F.dir + '/' + name;
        if (!FS.isFile(FS.stat(path).mode)) return;
        seen[name] = true;
        var stamp = F.stamp(name);
        if (F.kept[name] !== stamp) changed.push([name, stamp]);
      });
      var gone = Object.keys(F.kept).filter(function(name) { return !seen[name]; });
      if (!changed.length && !gone.length) return;
      var t;
      try {
        t = F.db.transaction('files', 'readwrite');
      } catch (e) {
        F.touched = true;
        F.failed(String(e));
        return;
      }
      var store = t.objectStore('files');
      changed.forEach(function(c) {
        store.put(FS.readFile(F.dir + '/' + c[0]).slice().buffer, c[0]);
        F.kept[c[0]] = c[1];
      });
      gone.forEach(function(name) {
        store.delete(name);
        delete F.kept[name];
      });
      t.onerror = function() { F.failed('IndexedDB cannot be written: ' + t.error); };
      t.oncomplete = function() { if (Module['onKept']) Module['onKept'](); };
    },
  },

  // fsync, without giving the browser its turn in the middle of a write (as
  // emscripten's own does, built for file systems that sync later): the
  // page's files are in memory until kept, a file under node (a test's) is
  // the host's, synced as the native program syncs it.
  fd_sync__deps: ['$ERRNO_CODES', '$FS'],
  fd_sync: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.nfd !== undefined) require('fs').fsyncSync(stream.nfd);
    } catch (e) {
      if (e instanceof FS.ErrnoError) return e.errno;
      return ERRNO_CODES[e.code] || ERRNO_CODES.EIO;
    }
    return 0;
  },

  zembrast_page_open__deps: ['$ZembrastPage', '$ZembrastFiles'],
  zembrast_page_open: function(fullscreen, width, height) {
    var P = ZembrastPage, c = Module['canvas'];
    if (typeof document === 'undefined' || !c) return 0;
    P.canvas = c;
    P.fullscreen = !!fullscreen;
    if (P.fullscreen) {
      var v = P.viewport();
      width = v[0];
      height = v[1];
      c.classList.add('zembrast-fullscreen');
    }
    c.width = width;
    c.height = height;
    P.context = c.getContext('2d', {alpha: false});
    c.tabIndex = 0;
    c.focus();
    var t = P.typing = Module['typing'] || null;
    var button = function(e) { return e.button === 1 ? 1 : e.button === 2 ? 2 : 0; };
    var mouse = function(kind) {
      return function(e) {
        var p = P.at(e);
        e.preventDefault();
        P.push([kind, p[0], p[1], button(e), 0, 0, 0]);
      };
    };
    P.listen(c, 'mousemove', mouse(1));
    P.listen(c, 'mousedown', function(e) {
      var target = P.want && t ? t : c;
      if (document.activeElement === target) P.tapped = true;
      else target.focus({preventScroll: true});
      mouse(2)(e);
    });
    P.listen(window, 'mouseup', mouse(3));
    P.listen(c, 'contextmenu', function(e) { e.preventDefault(); });
    P.listen(c, 'wheel', function(e) {
      var p = P.at(e);
      e.preventDefault();
      var notches = e.deltaY < 0 ? 1 : e.deltaY > 0 ? -1 : 0;
      if (notches) P.push([9, p[0], p[1], 0, 0, 0, notches]);
    });
    var key = function(kind) {
      return function(e) {
        // A touch keyboard's key, or one of a composition: its text comes
        // as the typing element's input.
        if (e.isComposing || e.keyCode === 229 || e.key === 'Unidentified') return;
        // The page's own shortcuts (Tab out, F1, Backspace) are the module's.
        e.preventDefault();
        P.push([kind, 0, 0, 0, e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0, 0], e.code, e.key);
      };
    };
    // The canvas and the typing element are one to the module: the focus
    // passed between them is neither lost nor gained.
    var focus = function(kind) {
      return function(e) {
        if (!P.moving && !P.ours(e.relatedTarget)) P.push([kind, 0, 0, 0, 0, 0, 0]);
      };
    };
    (t ? [c, t] : [c]).forEach(function(target) {
      P.listen(target, 'keydown', key(4));
      P.listen(target, 'keyup', key(5));
      P.listen(target, 'blur', focus(6));
      P.listen(target, 'focus', focus(7));
    });
    if (t) {
      t.value = '';
      P.sent = '';
      // What a touch keyboard types reaches the module as the element's
      // text changes, a composition (a word the keyboard may still change)
      // too; the keys that change no text of its (a Backspace with nothing
      // before it, say) as keys.
      P.listen(t, 'beforeinput', function(e) {
        if (e.isComposing || !e.cancelable) return;
        var named = {deleteContentBackward: 'Backspace', deleteContentForward: 'Delete',
                     insertLineBreak: 'Enter', insertParagraph: 'Enter'}[e.inputType];
        if (named) {
          e.preventDefault();
          P.press(named, named);
        }
      });
      P.listen(t, 'input', function(e) { P.follow(!!e.isComposing); });
      P.listen(t, 'compositionend', function() { P.follow(false); });
    }
    P.listen(window, 'resize', function() { P.push([8, 0, 0, 0, 0, 0, 0]); });
    return 1;
  },

  zembrast_page_size__deps: ['$ZembrastPage'],
  zembrast_page_size: function(width, height) {
    var P = ZembrastPage, v = P.viewport();
    if (P.fullscreen && (P.canvas.width !== v[0] || P.canvas.height !== v[1])) {
      // A new size clears the canvas: the platform draws it whole again.
      P.canvas.width = v[0];
      P.canvas.height = v[1];
    }
    HEAP32[width >> 2] = P.canvas.width;
    HEAP32[height >> 2] = P.canvas.height;
  },

  zembrast_page_next__deps: ['$ZembrastPage'],
  zembrast_page_next: function(fields, code, codeSize, key, keySize) {
    var e = ZembrastPage.events.shift();
    if (!e) return 0;
    for (var i = 0; i < e.fields.length; ++i) HEAP32[(fields >> 2) + i] = e.fields[i];
    stringToUTF8(e.code, code, codeSize);
    stringToUTF8(e.key, key, keySize);
    return 1;
  },

  zembrast_page_wait__deps: ['$ZembrastPage', '$Asyncify', '$safeSetTimeout'],
  zembrast_page_wait: function(ms) {
    // The focus follows the module's fields once it is done with the
    // page's event: inside a tap's handler still, where a touch keyboard
    // may be shown.
    ZembrastPage.settle();
    return Asyncify.handleSleep(function(wakeUp) {
      var P = ZembrastPage;
      if (P.events.length) {
        safeSetTimeout(wakeUp, 0);
        return;
      }
      P.wake = wakeUp;
      if (ms >= 0) P.timer = safeSetTimeout(function() {
        P.wake = null;
        wakeUp();
      }, ms);
    });
  },

  // A rectangle at the top left of the module's staging area (stride x
  // rows pixels), put at x, y.  The view of the area is made again only
  // when the area has moved or grown, or the memory grew (which detaches
  // the views of it): no allocation a frame.
  zembrast_page_put__deps: ['$ZembrastPage'],
  zembrast_page_put: function(rgba, stride, rows, x, y, width, height) {
    var P = ZembrastPage, image = P.image;
    if (!image || P.imageAt !== rgba || image.width !== stride || image.height !== rows ||
        image.data.buffer !== HEAPU8.buffer) {
      image = P.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, stride * rows * 4), stride, rows);
      P.imageAt = rgba;
    }
    P.context.putImageData(image, x, y, 0, 0, width, height);
  },

  // A frame shown: the page may count them.
  zembrast_page_presented: function() {
    if (Module['onFrame']) Module['onFrame']();
  },

  zembrast_page_cursor__deps: ['$ZembrastPage'],
  zembrast_page_cursor: function(visible) {
    ZembrastPage.canvas.style.cursor = visible ? 'default' : 'none';
  },

  zembrast_page_keyboard__deps: ['$ZembrastPage'],
  zembrast_page_keyboard: function(typing) {
    ZembrastPage.want = typing;
    ZembrastPage.unsettled = true;
  },

  zembrast_page_play__deps: ['$ZembrastPage'],
  zembrast_page_play: function(samples, frames, channels, rate) {
    var P = ZembrastPage, audio = Module['audio'];
    // Web Audio starts only after the user has clicked the page.
    if (!audio || audio.state !== 'running' || frames <= 0) return 0;
    var buffer = audio.createBuffer(channels, frames, rate);
    for (var c = 0; c < channels; ++c)
      buffer.copyToChannel(new Float32Array(HEAPF32.buffer, samples + c * frames * 4, frames), c);
    if (P.sound) P.sound.stop();
    P.sound = audio.createBufferSource();
    P.sound.buffer = buffer;
    P.sound.connect(audio.destination);
    P.sound.start();
    if (Module['onSound']) Module['onSound']();
    return 1;
  },

  zembrast_page_stop_sound__deps: ['$ZembrastPage'],
  zembrast_page_stop_sound: function() {
    var P = ZembrastPage;
    if (P.sound) P.sound.stop();
    P.sound = null;
  },

  zembrast_page_keep_files__deps: ['$ZembrastFiles'],
  zembrast_page_keep_files: function() { ZembrastFiles.keep(); },

  zembrast_page_close__deps: ['$ZembrastPage'],
  zembrast_page_close: function() {
    var P = ZembrastPage;
    P.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2]); });
    P.listeners = [];
    if (P.canvas) P.canvas.classList.remove('zembrast-fullscreen');
    if (P.typing) {
      P.typing.value = '';
      P.typing.type = 'text';
    }
    P.want = 0;
    P.image = null;
    if (P.sound) P.sound.stop();
    P.sound = null;
  },
});
