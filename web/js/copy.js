// Buttons with data-copy="ID" copy the value of the field with that id. Without this script
// the fields can still be selected and copied by hand.
(function () {
  'use strict';
  document.querySelectorAll('[data-copy]').forEach(function (button) {
    var field = document.getElementById(button.getAttribute('data-copy'));
    if (!field) return;
    button.addEventListener('click', function () {
      field.select();
      var copied = navigator.clipboard && window.isSecureContext
        ? navigator.clipboard.writeText(field.value)
        : Promise.resolve(document.execCommand('copy'));
      copied.then(function () { button.textContent = 'Скопировано'; },
        function () { button.textContent = 'Выделено'; });
      setTimeout(function () { button.textContent = 'Копировать'; }, 2000);
    });
  });
})();
