// The article form keeps what is typed in this browser's local storage, so that a closed tab
// or a failed save loses nothing, and offers it back when the form opens again with other
// values. Ctrl+Enter (or Cmd+Enter) opens the preview. Without JavaScript the form works as
// it always has.
(function () {
  'use strict';
  if (!window.localStorage || !window.sessionStorage) return;
  var sentKey = 'blog-draft-sent';
  var form = document.querySelector('form.form--wide');
  if (!form || !form.querySelector('#text')) {
    // The list the form's "Сохранить" leads to once the save has worked: its draft is done.
    var sent = sessionStorage.getItem(sentKey);
    if (sent) localStorage.removeItem(sent);
    sessionStorage.removeItem(sentKey);
    return;
  }
  var key = 'blog-draft:' + location.pathname;
  sessionStorage.removeItem(sentKey);
  var preview = form.querySelector('[formaction="/admin/article/preview"]');

  function values() {
    var out = {};
    Array.prototype.forEach.call(form.elements, function (el) {
      if (!el.name || el.name === 'action' || el.type === 'submit' || el.type === 'button') return;
      if (el.type === 'checkbox' || el.type === 'radio') {
        out[el.name + '=' + el.value] = el.checked;
      } else {
        out[el.name] = el.value;
      }
    });
    return out;
  }

  function fill(saved) {
    Array.prototype.forEach.call(form.elements, function (el) {
      if (!el.name) return;
      if (el.type === 'checkbox' || el.type === 'radio') {
        var k = el.name + '=' + el.value;
        if (k in saved) el.checked = saved[k];
      } else if (el.name in saved) {
        el.value = saved[el.name];
      }
    });
  }

  function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }

  function read() {
    try { return JSON.parse(localStorage.getItem(key) || 'null'); } catch (e) { return null; }
  }

  // A save that failed brings the form back with its messages and the values it was sent with:
  // those are stored nowhere yet, so their draft stays.
  var failedSave = form.querySelector('[aria-invalid="true"]') !== null;
  var draft = read();
  if (draft && draft.values) {
    if (same(draft.values, values())) {
      if (!failedSave) localStorage.removeItem(key);
    } else {
      var notice = document.createElement('div');
      notice.className = 'notice notice--warning draft-restore';
      notice.setAttribute('role', 'status');
      var text = document.createElement('p');
      text.textContent = 'В этом браузере остался несохранённый черновик этой формы от ' +
          new Date(draft.at).toLocaleString('ru-RU') + '.';
      var restore = document.createElement('button');
      restore.type = 'button';
      restore.className = 'button button--primary';
      restore.textContent = 'Восстановить черновик';
      var drop = document.createElement('button');
      drop.type = 'button';
      drop.className = 'button button--ghost';
      drop.textContent = 'Удалить черновик';
      restore.addEventListener('click', function () { fill(draft.values); notice.remove(); });
      drop.addEventListener('click', function () { localStorage.removeItem(key); notice.remove(); });
      notice.append(text, restore, ' ', drop);
      form.parentNode.insertBefore(notice, form);
    }
  }

  var timer = 0;
  function store() {
    clearTimeout(timer);
    timer = 0;
    try {
      localStorage.setItem(key, JSON.stringify({ at: Date.now(), values: values() }));
    } catch (e) { /* storage full or refused: the form still posts */ }
  }
  function keep() {
    clearTimeout(timer);
    timer = setTimeout(store, 400);
  }
  // What was typed in the last moments before the tab closes or the form posts is kept too.
  function storePending() {
    if (timer) store();
  }
  form.addEventListener('input', keep);
  form.addEventListener('change', keep);
  window.addEventListener('pagehide', storePending);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') storePending();
  });

  form.addEventListener('submit', function (e) {
    storePending();
    var by = e.submitter;
    if (!by || (by.value === 'save' && !by.hasAttribute('formaction'))) {
      sessionStorage.setItem(sentKey, key);
    }
  });

  form.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey) && preview) {
      e.preventDefault();
      preview.click();
    }
  });
})();
