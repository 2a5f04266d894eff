-- What the gateway keeps for itself.
--
-- The local identity issuer authenticates each local identity (an e-mail address) with a
-- password set on its first use; only its bcrypt hash is kept.
create table localbackend.identity_accounts (
    email text primary key check (email = lower(email)),
    password_hash text not null,
    created_at timestamptz not null default now()
);

-- The gateway keeps the catalog of the public schema in memory: every schema change tells it
-- to read the catalog again.
create or replace function localbackend.announce_schema_change() returns event_trigger
    language plpgsql
as $$
begin
    perform pg_notify('zered_schema', '');
end
$$;

create event trigger zered_schema_change on ddl_command_end
    execute function localbackend.announce_schema_change();
