// The admin page "Импорт и экспорт": sends the chosen files as they are (each in a request of
// its own, streamed by the browser), starts the import and follows it until it has ended.
(function () {
  const form = document.getElementById('import-form');
  if (!form) return;
  const progress = document.getElementById('import-progress');
  const bar = document.getElementById('import-bar');
  const state = document.getElementById('import-state');
  const report = document.getElementById('import-report');
  const limit = Number(form.dataset.limit);

  function show(text) {
    report.hidden = false;
    report.textContent = text;
  }

  async function send(part, file) {
    if (file.size > limit) throw new Error('«' + file.name + '» больше допустимого размера');
    const reply = await fetch('/admin/import/file?part=' + part, {method: 'POST', body: file});
    if (!reply.ok) throw new Error('«' + file.name + '» не принят: ' + reply.status);
  }

  async function follow() {
    progress.hidden = false;
    for (;;) {
      const reply = await fetch('/admin/import/status', {cache: 'no-store'});
      const status = await reply.json();
      bar.max = Math.max(status.total, 1);
      bar.value = status.done;
      state.textContent = status.done + ' из ' + status.total;
      if (status.state === 'done') return show(status.report);
      if (status.state === 'failed') return show('Импорт не выполнен: ' + status.error);
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const button = form.querySelector('button[type=submit]');
    button.disabled = true;
    try {
      show('Файлы загружаются…');
      await send('export', form.elements.export.files[0]);
      if (form.elements.pictures.files.length > 0) await send('pictures', form.elements.pictures.files[0]);
      const format = form.elements.format.value;
      const started = await fetch('/admin/import/start?format=' + format, {method: 'POST'});
      if (!started.ok) throw new Error(await started.text());
      report.hidden = true;
      await follow();
    } catch (failure) {
      show(String(failure.message || failure));
    } finally {
      button.disabled = false;
    }
  });

  if (!progress.hidden) follow();
})();
