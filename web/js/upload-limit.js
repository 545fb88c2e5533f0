// The media library's form: files that together pass the request limit are not sent, since the
// server would refuse the whole form before reading it; the field says why instead. Without this
// script such a form gets the server's refusal.
(function () {
  'use strict';
  var form = document.querySelector('form.media-upload');
  if (!form) return;
  var input = form.querySelector('input[type=file]');
  var message = document.getElementById('files-error');
  var limit = Number(form.getAttribute('data-limit'));
  function megabytes(bytes) { return (bytes / 1048576).toFixed(1).replace('.', ','); }
  form.addEventListener('submit', function (event) {
    var total = 0;
    for (var i = 0; i < input.files.length; i++) total += input.files[i].size;
    if (total <= limit) return;
    event.preventDefault();
    message.textContent = 'Выбранные файлы вместе занимают ' + megabytes(total) +
      ' МБ, а форма принимает не больше ' + megabytes(limit) +
      ' МБ: выберите меньше файлов или уменьшите их. Ничего не отправлено.';
  });
})();
